#include "app/Composition.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "detection/DetectorSet.h"
#include "detection/MeetingDetector.h"
#include "protections/ProtectionSet.h"
#include "protections/WallpaperManager.h"

#include <memory>

namespace qc::Composition {

void registerServices(Services& services) {
    services.provide<Protections>([](Services& s) { return std::make_unique<ProtectionSet>(s); });
    services.provide<Detectors>([](Services& s) { return std::make_unique<DetectorSet>(s); });
}

void startCallDetection(Services& services) {
    // Runs from launch until the process ends; the first pass comes a second later.
    services.get<MeetingDetector>().startMonitoring();
}

void launch(Services& services) {
    services.get<AppState>(); // loads the stored lists, as at every launch
    // A wallpaper left pointing at the backdrop picture by an earlier run is put right first thing.
    services.get<WallpaperManager>().restoreIfInterrupted();
    startCallDetection(services);
    services.get<CalendarAutoArm>().launch(); // access, and scanning when calendar auto-arm is on
}

} // namespace qc::Composition
