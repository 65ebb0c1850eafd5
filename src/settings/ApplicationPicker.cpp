#include "settings/ApplicationPicker.h"

#include "platform/OpenPanel.h"

#include <utility>

namespace qc {

void pickApplication(OpenPanel& panel, std::function<void(std::optional<CustomMeetingApp>)> done) {
    panel.chooseApplication([done = std::move(done)](std::optional<ChosenApplication> chosen) {
        // An application without an identifier could never be matched again: nothing to list.
        if (!chosen || chosen->bundleId.empty()) return done(std::nullopt);
        done(CustomMeetingApp{std::move(chosen->bundleId), std::move(chosen->name)});
    });
}

} // namespace qc
