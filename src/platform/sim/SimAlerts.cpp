/*
 * Answers each alert at once and records it, so that shown and responses hold an alert and its
 * answer at the same index.
 */
#include "platform/sim/SimAlerts.h"

namespace qc {

namespace {
std::size_t returnButton(const Alert& alert) {
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        if (alert.buttons[i].keyEquivalent == "\r") return i;
    }
    return 0;
}
} // namespace

AlertResponse SimAlerts::runModal(const Alert& alert) {
    shown.push_back(alert);
    AlertResponse response{returnButton(alert), alert.checkBoxOn};
    if (!script.empty()) {
        Answer answer = std::move(script.front());
        script.pop_front();
        bool matched = false;
        for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
            if (alert.buttons[i].title == answer.button) {
                // The first of several buttons with the same title wins.
                response.button = i;
                matched = true;
                break;
            }
        }
        // An unmatched answer is still used up, and its check box choice still applies below.
        if (!matched) unmatched.push_back(answer.button);
        if (answer.checkBoxOn && alert.checkBoxTitle) response.checkBoxOn = *answer.checkBoxOn;
    }
    responses.push_back(response);
    return response;
}

} // namespace qc
