#pragma once

#include "core/Records.h"
#include "kit/Component.h"
#include "kit/Node.h"

namespace qc {

class AppState;
class OpenPanel;

// The App Blurring pane: the applications whose windows Privacy Mode masks, each with a switch and a
// remove button, and an add button that runs the application picker. Every edit assigns the whole list
// back to AppState, which stores it at once; the masker reads it again at its next pass.
class AppBlurringSettingsView final : public Component {
public:
    // AppState and the open panel of the current Services.
    AppBlurringSettingsView();
    AppBlurringSettingsView(AppState& state, OpenPanel& openPanel);

    Node body() override;

private:
    void addCustomApp();
    // The row of a rule; occurrence counts the rules with the same identifier above it (stored lists may
    // hold one identifier twice).
    Node ruleRow(const AppBlurRule& rule, std::size_t occurrence);

    AppState& state_;
    OpenPanel& openPanel_;
};

} // namespace qc
