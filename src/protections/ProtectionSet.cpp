/*
 * Forwards each call to the object that does the work, looked up in Services at every call, so no
 * protection state is cached here and answers reflect the owner's current state.
 */
#include "protections/ProtectionSet.h"

#include "core/Services.h"
#include "protections/ClipboardSanitizer.h"
#include "protections/DesktopHider.h"
#include "protections/NotificationBlocker.h"
#include "protections/NotificationShield.h"
#include "protections/StudioBackdrop.h"
#include "protections/WallpaperManager.h"
#include "protections/WindowBlurOverlay.h"

namespace qc {

void ProtectionSet::setDesktopHidden(bool hidden, bool hideIcons, bool hideWidgets) {
    services_.get<DesktopHider>().setDesktopHidden(hidden, hideIcons, hideWidgets);
}
void ProtectionSet::reapplyDesktopCover() {
    services_.get<DesktopHider>().reapplyIfActive();
}
void ProtectionSet::showBackdrop() {
    services_.get<StudioBackdrop>().show();
}
void ProtectionSet::hideBackdrop() {
    services_.get<StudioBackdrop>().hide();
}
bool ProtectionSet::isBackdropShown() const {
    return services_.get<StudioBackdrop>().isShown();
}
void ProtectionSet::healStrandedSpaces() {
    services_.get<WallpaperManager>().healStrandedSpaces();
}
// Returns before the Focus has changed. During a run only the wanted state is stored, and finish()
// acts on it; a failed direction is not retried by repeating the same value.
void ProtectionSet::setDoNotDisturb(bool on) {
    services_.get<NotificationShield>().setDoNotDisturb(on);
}
bool ProtectionSet::focusRunInFlight() const {
    return services_.get<NotificationShield>().inFlight();
}
// Empty while a switch-on run is in flight; a switch-off run leaves the earlier outcome in place.
std::optional<FocusOutcome> ProtectionSet::lastFocusOnOutcome() const {
    return services_.get<NotificationShield>().lastOnOutcome();
}
void ProtectionSet::beginNotificationTracking() {
    services_.get<NotificationBlocker>().begin();
}
// Copies the last switch-on outcome into the summary, so a new switch-on started first would blank
// it. A 2-second window publishes nothing, a 3-second one does.
void ProtectionSet::endNotificationTracking() {
    services_.get<NotificationBlocker>().end();
}
// Also forgets the observed names, which ending the window keeps.
void ProtectionSet::cancelNotificationTracking() {
    services_.get<NotificationBlocker>().cancel();
}
void ProtectionSet::syncPasteGuard() {
    services_.get<ClipboardSanitizer>().syncState();
}
void ProtectionSet::updateAppBlurs(bool active) {
    services_.get<WindowBlurOverlay>().updateAppBlurs(active);
}
std::set<std::uint32_t> ProtectionSet::frontWindowGroup() {
    return services_.get<WindowBlurOverlay>().frontWindowGroup();
}

} // namespace qc
