#include "app/Composition.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "detection/DetectorSet.h"
#include "protections/NotificationShield.h"
#include "protections/ProtectionSet.h"
#include "protections/WallpaperManager.h"

#include <memory>

namespace qc::Composition {

void registerServices(Services& services) {
    services.provide<Protections>([](Services& s) { return std::make_unique<ProtectionSet>(s); });
    services.provide<Detectors>([](Services& s) { return std::make_unique<DetectorSet>(s); });
}

void launch(Services& services) {
    services.get<AppState>(); // loads the stored lists, as at every launch
    // A wallpaper left pointing at the backdrop picture by an earlier run is put right first thing.
    services.get<WallpaperManager>().restoreIfInterrupted();
    // A Focus an interrupted session left on is switched off.
    services.get<NotificationShield>().restoreIfInterrupted();
    services.get<CalendarAutoArm>().launch(); // access, and scanning when calendar auto-arm is on
}

void quit(Services& services) {
    // Every protection undone and the session closed, as a quit (not the user) switching off.
    auto& state = services.get<AppState>();
    if (state.isPrivacyActive()) state.disarm(AppState::DisarmReason::quit);
    // Then the Focus this application switched on is switched off, waiting a bounded time for the run.
    services.get<NotificationShield>().relinquishBeforeQuit();
}

} // namespace qc::Composition
