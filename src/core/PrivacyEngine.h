#pragma once

#include "core/PrivacySession.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"

#include <memory>
#include <optional>
#include <vector>

namespace qc {

class AppState;
class Protections;
class Services;

// Turns Privacy Mode and the protection settings into calls on the protections. Differential: it keeps
// what it has asked for in `applied` and calls a protection only when that protection's entry changed.
// Also plays the switch chimes and keeps the covers right across display and Space changes.
class PrivacyEngine {
public:
    enum class DesktopMask { iconsOnly, iconsAndWidgets };
    // What the engine has asked the protections for (not what they achieved).
    struct Applied {
        bool active = false;
        std::optional<DesktopMask> desktopMask;
        bool focus = false;
        bool notificationTracking = false;
        bool backdrop = false;
        bool pasteGuard = false;
        bool operator==(const Applied&) const = default;
    };

    // How long a detected switch-on waits before its chime.
    static constexpr double confirmSeconds = 3;

    explicit PrivacyEngine(Services& services);
    PrivacyEngine(const PrivacyEngine&) = delete;
    PrivacyEngine& operator=(const PrivacyEngine&) = delete;

    static PrivacyEngine& shared();

    // Called by the Privacy Mode observer on every real switch, with the session's source (the
    // trigger's when switching on, the running session's when switching off): chime, reconcile,
    // window masking.
    void togglePrivacyMode(bool active, std::optional<PrivacySession::Source> source = std::nullopt);
    // Reconciles with the current Privacy Mode, after a protection setting changed.
    void reconcile();
    const Applied& applied() const { return applied_; }

private:
    void reconcile(bool active);
    void announce(bool active, std::optional<PrivacySession::Source> source);
    void playChime(const char* name);
    void handleScreenParametersChanged();
    void handleActiveSpaceChanged();

    AppState& state();
    Protections& protections();

    Services& services_;
    RunLoop& runLoop_;
    Applied applied_;
    Timer pendingChime_;
    bool chimeDidPlay_ = false;
    struct SpaceRepair {
        std::shared_ptr<bool> fired;
        Timer timer;
    };
    std::vector<SpaceRepair> spaceRepairs_; // the second repair after each Space change
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Connection screenObserver_;
    Connection spaceObserver_;
};

std::string_view toString(PrivacyEngine::DesktopMask mask);

} // namespace qc
