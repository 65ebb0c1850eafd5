#include "app/Composition.h"

#include "app/SettingsPlaceholder.h"
#include "app/Subsystems.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "detection/DetectorSet.h"
#include "protections/ProtectionSet.h"

#include <memory>

namespace qc::Composition {

namespace {

class ComposedSubsystems final : public Subsystems {
public:
    explicit ComposedSubsystems(Services& services) : services_(services) {}

    void restoreIfInterrupted() override { launch(services_); }
    void startMonitoring() override { Composition::startMonitoring(services_); }
    Job relinquishBeforeQuit() override {
        // Seam: the Focus Shortcuts work provides NotificationShield's hand-back of a Focus this
        // application switched on (its run, as a job, for the quit to wait on). Until then there is
        // nothing to switch off and nothing to wait for.
        return Job{};
    }
    std::unique_ptr<Component> makeSettingsView() override {
        // Seam: SettingsView arrives with the settings window's panes; until then the window shows a
        // placeholder that says so.
        return std::make_unique<SettingsPlaceholder>();
    }

private:
    Services& services_;
};

} // namespace

void registerServices(Services& services) {
    services.provide<Protections>([](Services& s) { return std::make_unique<ProtectionSet>(s); });
    services.provide<Detectors>([](Services& s) { return std::make_unique<DetectorSet>(s); });
    services.provide<Subsystems>([](Services& s) { return makeSubsystems(s); });
}

void launch(Services& services) {
    services.get<AppState>(); // loads the stored lists, as at every launch
    // Seam: the Focus Shortcuts work adds NotificationShield's repair of a Focus left on by an
    // interrupted run here, after the wallpaper's.
}

void startMonitoring(Services& /*services*/) {
    // Seam: live-call detection (MeetingDetector's monitoring timer) and calendar auto-arm (its
    // authorisation check, and its start when the setting is on) begin here, in that order.
}

std::unique_ptr<Subsystems> makeSubsystems(Services& services) {
    return std::make_unique<ComposedSubsystems>(services);
}

} // namespace qc::Composition
