#include "core/PrivacyEngine.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "detection/MeetingDetector.h"
#include "protections/ClipboardSanitizer.h"
#include "protections/DesktopHider.h"
#include "protections/NotificationBlocker.h"
#include "protections/NotificationShield.h"
#include "protections/StudioBackdrop.h"
#include "protections/WallpaperManager.h"
#include "protections/WindowBlurOverlay.h"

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

void PrivacyEngine::togglePrivacyMode(bool active) {
    auto& state = AppState::shared();
    std::optional<PrivacySession::Source> source;
    if (active) {
        if (state.pendingArmTrigger) source = state.pendingArmTrigger->source;
    } else {
        source = state.currentArmSource();
    }
    announce(active, source);
    reconcile(active);
    WindowBlurOverlay::shared().updateAppBlurs(active);
}

void PrivacyEngine::reconcile() {
    reconcile(AppState::shared().isPrivacyActive());
}

void PrivacyEngine::reconcile(bool active) {
    auto& state = AppState::shared();
    Applied target;
    target.active = active;
    if (active) {
        if (state.get(Settings::hideWidgets)) {
            target.desktopMask = DesktopMask::iconsAndWidgets;
        } else if (state.get(Settings::hideDesktopIcons)) {
            target.desktopMask = DesktopMask::iconsOnly;
        }
        bool block = state.get(Settings::blockNotificationsWhileSharing);
        target.focus = state.get(Settings::enableDoNotDisturb) || block;
        target.notificationTracking = block;
        target.backdrop = state.get(Settings::changeWallpaper);
        target.pasteGuard = state.get(Settings::blockSensitivePaste);
    }

    const Applied old = applied_;
    applied_ = target; // in force before any protection is called, so they read the new record

    if (target.desktopMask != old.desktopMask) {
        bool hidden = target.desktopMask.has_value();
        DesktopHider::shared().setDesktopHidden(hidden, hidden,
                                                target.desktopMask == DesktopMask::iconsAndWidgets);
    }
    if (target.focus != old.focus) NotificationShield::shared().setDoNotDisturb(target.focus);
    if (target.notificationTracking != old.notificationTracking) {
        auto& blocker = NotificationBlocker::shared();
        if (target.notificationTracking) {
            blocker.begin();
        } else if (active) {
            blocker.cancel(); // the setting went off while Privacy Mode stays on: no summary
        } else {
            blocker.end();
        }
    }
    if (target.backdrop != old.backdrop) {
        if (target.backdrop) {
            StudioBackdrop::shared().show();
        } else {
            StudioBackdrop::shared().hide();
        }
        // The cover's content depends on the backdrop choice: rebuild one that stayed in place.
        if (target.desktopMask && target.desktopMask == old.desktopMask)
            DesktopHider::shared().reapplyIfActive();
    }
    ClipboardSanitizer::shared().syncState();
}

void PrivacyEngine::announce(bool active, std::optional<PrivacySession::Source> source) {
    pendingChime_.stop();
    bool soundOn = services_.platform().defaults.boolValue(Keys::playNotificationSound).value_or(false);
    if (!soundOn) {
        chimeDidPlay_ = false;
        return;
    }
    if (active) {
        if (source == PrivacySession::Source::detected) {
            // A detected call chimes only once it has held for a moment; the timer belongs to the engine,
            // so it cannot outlive it.
            pendingChime_ = runLoop_.after(confirmSeconds, [this] {
                if (AppState::shared().isPrivacyActive() && MeetingDetector::shared().isDetectingNow()) {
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
    WallpaperManager::shared().healStrandedSpaces();
    if (!AppState::shared().isPrivacyActive()) return;
    DesktopHider::shared().reapplyIfActive();
    if (StudioBackdrop::shared().isShown()) StudioBackdrop::shared().show();
}

void PrivacyEngine::handleActiveSpaceChanged() {
    WallpaperManager::shared().healStrandedSpaces();
    std::erase_if(spaceRepairs_, [](const SpaceRepair& r) { return *r.fired; });
    auto fired = std::make_shared<bool>(false);
    Timer timer = runLoop_.after(0.4, [fired] {
        *fired = true;
        WallpaperManager::shared().healStrandedSpaces();
    });
    spaceRepairs_.push_back(SpaceRepair{std::move(fired), std::move(timer)});
}

std::string_view toString(PrivacyEngine::DesktopMask mask) {
    return mask == PrivacyEngine::DesktopMask::iconsOnly ? "iconsOnly" : "iconsAndWidgets";
}

} // namespace qc
