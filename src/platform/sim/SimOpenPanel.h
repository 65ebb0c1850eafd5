#pragma once

#include "platform/OpenPanel.h"

#include <deque>
#include <utility>
#include <vector>

namespace qc {

// An open panel answered from a script: each request takes the oldest scripted answer of its kind at
// once; with none left, the user cancels. Every request is recorded.
class SimOpenPanel final : public OpenPanel {
public:
    void chooseFiles(const FileChoice& choice, std::function<void(Answer)> done) override {
        requests.push_back(choice);
        Answer answer;
        if (!answers.empty()) {
            answer = std::move(answers.front());
            answers.pop_front();
        }
        done(std::move(answer));
    }

    void chooseApplication(std::function<void(std::optional<ChosenApplication>)> done) override {
        ++applicationRequests;
        std::optional<ChosenApplication> answer;
        if (!applications.empty()) {
            answer = std::move(applications.front());
            applications.pop_front();
        }
        done(std::move(answer));
    }

    // The user's next answers, oldest first: paths for OK, std::nullopt for Cancel.
    std::deque<Answer> answers;
    std::vector<FileChoice> requests;
    // The same for the application panel: the application chosen, std::nullopt for Cancel or an item
    // that is no application.
    std::deque<std::optional<ChosenApplication>> applications;
    int applicationRequests = 0;
};

} // namespace qc
