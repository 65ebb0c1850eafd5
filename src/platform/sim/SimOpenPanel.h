#pragma once

#include "platform/OpenPanel.h"

#include <deque>
#include <utility>
#include <vector>

namespace qc {

// An open panel answered from a script: each request takes the oldest scripted answer at once; with
// none left, the user cancels. Every request is recorded.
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

    // The user's next answers, oldest first: paths for OK, std::nullopt for Cancel.
    std::deque<Answer> answers;
    std::vector<FileChoice> requests;
};

} // namespace qc
