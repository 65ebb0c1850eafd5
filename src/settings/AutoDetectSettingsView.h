#pragma once

#include "kit/Component.h"
#include "kit/Node.h"

namespace qc {

class AppState;
class OpenPanel;

// The Auto-Detect pane: the two switches that govern arming on a detected call, and the user's own list
// of meeting applications with its add button (the application picker) and remove buttons.
class AutoDetectSettingsView final : public Component {
public:
    // AppState and the open panel of the current Services.
    AutoDetectSettingsView();
    AutoDetectSettingsView(AppState& state, OpenPanel& openPanel);

    Node body() override;

private:
    void addApplication();

    AppState& state_;
    OpenPanel& openPanel_;
};

} // namespace qc
