#include "app/Composition.h"

#include "app/Subsystems.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "detection/DetectorSet.h"
#include "detection/MeetingDetector.h"
#include "protections/NotificationShield.h"
#include "protections/ProtectionSet.h"
#include "protections/WallpaperManager.h"
#include "settings/SettingsView.h"

#include <memory>

namespace qc::Composition {

namespace {

class ComposedSubsystems final : public Subsystems {
public:
    explicit ComposedSubsystems(Services& services) : services_(services) {}

    void restoreIfInterrupted() override { launch(services_); }
    void startMonitoring() override { Composition::startMonitoring(services_); }
    Job relinquishBeforeQuit() override {
        // The Focus controller waits for its runs itself, on the main thread and bounded (at most five
        // seconds for the run in flight and five for its own Off run): when it returns there is
        // nothing left to wait for.
        services_.get<NotificationShield>().relinquishBeforeQuit();
        return Job{};
    }
    std::unique_ptr<Component> makeSettingsView() override { return std::make_unique<SettingsView>(); }

private:
    Services& services_;
};

} // namespace

void registerServices(Services& services) {
    services.provide<Protections>([](Services& s) { return std::make_unique<ProtectionSet>(s); });
    services.provide<Detectors>([](Services& s) { return std::make_unique<DetectorSet>(s); });
    services.provide<Subsystems>([](Services& s) { return makeSubsystems(s); });
}

void startCallDetection(Services& services) {
    // Runs from launch until the process ends; the first pass comes a second later.
    services.get<MeetingDetector>().startMonitoring();
}

void launch(Services& services) {
    services.get<AppState>(); // loads the stored lists, as at every launch
    // A wallpaper left pointing at the backdrop picture by an earlier run is put right first thing.
    services.get<WallpaperManager>().restoreIfInterrupted();
    // Then a Focus an interrupted session left on is switched off.
    services.get<NotificationShield>().restoreIfInterrupted();
}

void startMonitoring(Services& services) {
    // Once the hot keys are bound: live-call detection, then calendar auto-arm (access, and scanning
    // when the setting is on).
    startCallDetection(services);
    services.get<CalendarAutoArm>().launch();
}

std::unique_ptr<Subsystems> makeSubsystems(Services& services) {
    return std::make_unique<ComposedSubsystems>(services);
}

} // namespace qc::Composition
