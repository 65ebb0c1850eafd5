#include "core/PrivacyEngine.h"

#include "core/AppState.h"
#include "core/Detectors.h"
#include "core/Protections.h"
#include "core/Services.h"

namespace qc {

PrivacyEngine::PrivacyEngine(Services& services)
    : services_(services), runLoop_(services.platform().runLoop) {
    auto& windowServer = services.platform().windowServer;
    screenObserver_ = windowServer.screenParametersChanged.connect([this] {
        // The handler runs on a later turn; by then the engine may be gone with its Services.
        runLoop_.post([weak = std::weak_ptr<bool>(alive_), this] {
            if (weak.lock()) handleScreenParametersChanged();
        });
    });
    spaceObserver_ = windowServer.activeSpaceChanged.connect([this] { handleActiveSpaceChanged(); });
}

PrivacyEngine& PrivacyEngine::shared() {
    return Services::current().get<PrivacyEngine>();
}

AppState& PrivacyEngine::state() {
    return services_.get<AppState>();
}

Protections& PrivacyEngine::protections() {
    return services_.get<Protections>();
}

void PrivacyEngine::togglePrivacyMode(bool active, std::optional<PrivacySession::Source> source) {
    announce(active, source);
    reconcile(active);
    protections().updateAppBlurs(active);
}

void PrivacyEngine::reconcile() {
    reconcile(state().isPrivacyActive());
}

void PrivacyEngine::reconcile(bool active) {
    auto& state = this->state();
    Applied target;
    target.active = active;
    // The desktop cover and the backdrop lie below ordinary windows; a desktop that cannot keep them
    // there gets neither (they would stand over every window), and every other protection still runs.
    const bool below = services_.platform().panels.keepsBelowWindows();
    if (active && below) {
        if (state.get(Settings::hideWidgets)) {
            target.desktopMask = DesktopMask::iconsAndWidgets;
        } else if (state.get(Settings::hideDesktopIcons)) {
            target.desktopMask = DesktopMask::iconsOnly;
        }
        target.backdrop = state.get(Settings::changeWallpaper);
    }
    if (active) {
        bool block = state.get(Settings::blockNotificationsWhileSharing);
        target.focus = state.get(Settings::enableDoNotDisturb) || block;
        target.notificationTracking = block;
        target.pasteGuard = state.get(Settings::blockSensitivePaste);
    }

    const Applied old = applied_;
    applied_ = target; // in force before any protection is called, so they read the new record

    auto& protections = this->protections();
    if (target.desktopMask != old.desktopMask) {
        bool hidden = target.desktopMask.has_value();
        protections.setDesktopHidden(hidden, hidden, target.desktopMask == DesktopMask::iconsAndWidgets);
    }
    if (target.focus != old.focus) protections.setDoNotDisturb(target.focus);
    if (target.notificationTracking != old.notificationTracking) {
        if (target.notificationTracking) {
            protections.beginNotificationTracking();
        } else if (active) {
            protections.cancelNotificationTracking(); // the setting went off while Privacy Mode stays on
        } else {
            protections.endNotificationTracking();
        }
    }
    if (target.backdrop != old.backdrop) {
        if (target.backdrop) {
            protections.showBackdrop();
        } else {
            protections.hideBackdrop();
        }
        // The cover's content depends on the backdrop choice: rebuild one that stayed in place.
        if (target.desktopMask && target.desktopMask == old.desktopMask) protections.reapplyDesktopCover();
    }
    protections.syncPasteGuard();
}

void PrivacyEngine::announce(bool active, std::optional<PrivacySession::Source> source) {
    pendingChime_.stop();
    bool soundOn = state().get(Settings::playNotificationSound);
    if (!soundOn) {
        chimeDidPlay_ = false;
        return;
    }
    if (active) {
        if (source == PrivacySession::Source::detected) {
            // A detected call chimes only once it has held for a moment; the timer belongs to the engine,
            // so it cannot outlive it.
            pendingChime_ = runLoop_.after(confirmSeconds, [this] {
                if (state().isPrivacyActive() && services_.get<Detectors>().isDetectingNow()) {
                    playChime("Glass");
                    chimeDidPlay_ = true;
                }
            });
            return;
        }
        playChime("Glass");
        chimeDidPlay_ = true;
        return;
    }
    if (chimeDidPlay_) playChime("Bottle");
    chimeDidPlay_ = false;
}

void PrivacyEngine::playChime(const char* name) {
    services_.platform().sounds.play(name);
}

void PrivacyEngine::handleScreenParametersChanged() {
    auto& protections = this->protections();
    protections.healStrandedSpaces();
    if (!state().isPrivacyActive()) return;
    protections.reapplyDesktopCover();
    // Rebuilt whenever the backdrop is wanted, also when it has no window left: after the last display
    // went away there is none, and the display that comes back must not show the real wallpaper.
    if (applied_.backdrop || protections.isBackdropShown()) protections.showBackdrop();
}

void PrivacyEngine::handleActiveSpaceChanged() {
    protections().healStrandedSpaces();
    std::erase_if(spaceRepairs_, [](const SpaceRepair& r) { return *r.fired; });
    auto fired = std::make_shared<bool>(false);
    Timer timer = runLoop_.after(0.4, [this, fired] {
        *fired = true;
        protections().healStrandedSpaces();
    });
    spaceRepairs_.push_back(SpaceRepair{std::move(fired), std::move(timer)});
}

std::string_view toString(PrivacyEngine::DesktopMask mask) {
    return mask == PrivacyEngine::DesktopMask::iconsOnly ? "iconsOnly" : "iconsAndWidgets";
}

} // namespace qc
