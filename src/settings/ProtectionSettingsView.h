#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"

namespace qc {

class AppState;
class RunLoop;
class Shell;

// The Protection Rules pane: the switches that decide what Privacy Mode covers and blocks, each taking
// effect at once, and the paste guard's Accessibility warnings. The trust is read again every 2 seconds
// while the pane is shown and whenever the application becomes active.
class ProtectionSettingsView final : public Component {
public:
    static constexpr double kTrustIntervalSeconds = 2.0;

    // AppState and the platform of the current Services.
    ProtectionSettingsView();
    ProtectionSettingsView(AppState& state, RunLoop& runLoop, Shell& shell);

    Node body() override;
    void onAppear() override;
    void onDisappear() override;

    bool accessibilityTrusted() const { return accessibilityTrusted_; }

private:
    void refreshAccessibility();

    AppState& state_;
    RunLoop& runLoop_;
    Shell& shell_;
    bool accessibilityTrusted_;
    Timer trustTimer_;
    Connection activation_;
};

} // namespace qc
