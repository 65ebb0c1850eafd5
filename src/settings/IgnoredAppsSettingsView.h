#pragma once

#include "core/Records.h"
#include "kit/Component.h"
#include "kit/Node.h"

namespace qc {

class Alerts;
class AppState;
class OpenPanel;

// The Ignored Apps pane: applications whose microphone use never arms Privacy Mode, each with its
// "Camera too" box and a remove button, under a warning of what ignoring costs. Adding an application
// runs the picker and then asks the user to confirm.
class IgnoredAppsSettingsView final : public Component {
public:
    // AppState and the platform of the current Services.
    IgnoredAppsSettingsView();
    IgnoredAppsSettingsView(AppState& state, OpenPanel& openPanel, Alerts& alerts);

    Node body() override;

    // Asks whether app should stop being monitored; true only when the user chose the first button.
    static bool confirmIgnore(Alerts& alerts, const CustomMeetingApp& app);

private:
    void addApplication();
    Node entryRow(const IgnoredApp& app, bool sandboxed);

    AppState& state_;
    OpenPanel& openPanel_;
    Alerts& alerts_;
};

} // namespace qc
