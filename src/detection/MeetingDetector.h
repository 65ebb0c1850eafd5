#pragma once

#include "detection/CallRules.h"
#include "detection/CallSnapshot.h"
#include "detection/CallTracker.h"
#include "detection/MediaProbe.h"
#include "detection/PrivacyIndicator.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"

#include <optional>
#include <string>

namespace qc {

class AppState;
class Services;
class WindowServer;
class Workspace;

// Live-call detection. Once a second it looks at who captures the microphone, whether a camera runs,
// whether the recording indicator has been lit for long enough, whether somebody is connected to this
// screen, and which applications run and which is in front; names the call when those signs amount to
// one; publishes what it sees on AppState (activeMeetingApp, isMeetingActive, callEndingAt); and
// switches Privacy Mode on for a call and off again once the call has been quiet for ten seconds. It
// switches only through AppState, as every automatic component does, and never touches a protection.
//
// With call detection switched off in the settings the passes still run: the detector keeps publishing
// and still ends a session it armed; it only does not arm.
class MeetingDetector final {
public:
    static constexpr double kIntervalSeconds = 1.0;
    // The label of a session armed while no name is known (the call went quiet before it was armed and
    // no earlier name was kept).
    static constexpr const char* kFallbackLabel = "Live call detected";

    explicit MeetingDetector(Services& services);
    ~MeetingDetector();
    MeetingDetector(const MeetingDetector&) = delete;
    MeetingDetector& operator=(const MeetingDetector&) = delete;

    static MeetingDetector& shared();

    // (Re)starts the one-second timer; its first pass comes one interval from now, not at once.
    void startMonitoring();
    // One pass now, once monitoring has started; nothing before that, and nothing from inside a pass.
    void recheckNow();
    // The latest pass named a call.
    bool isDetectingNow() const { return detecting_; }
    bool isMonitoring() const { return timer_.held(); }

private:
    void checkActiveMeetings();
    const CallRules& currentRules();
    void readDesktop();
    void publish(const std::optional<std::string>& name, Date now);
    void carryOut(CallTracker::Action action, const std::optional<std::string>& name, bool ownArm);

    AppState& state_;
    Workspace& workspace_;
    WindowServer& windowServer_;
    RunLoop& runLoop_;
    MediaProbe probe_;
    Timer timer_;

    PrivacyIndicator::SustainTracker indicatorSustain_;
    CallTracker calls_;
    bool detecting_ = false;
    bool inPass_ = false;
    // This call's own arm took effect and its session still runs: only then may the end of a short call
    // take the session record with it. A session the call found running (the calendar's, or an earlier
    // call's kept by a calendar hold) is not this call's to discard.
    bool armedThisCall_ = false;

    // Rebuilt only when the meeting or ignored applications change; the two switches are read each pass.
    CallRules rules_;
    bool rulesStale_ = true;
    Connection customAppsChanged_;
    Connection ignoredAppsChanged_;
    Connection privacyChanged_;

    // Kept from pass to pass so that a pass over an unchanged desktop reuses their storage.
    CallSnapshot snapshot_;
    PrivacyIndicator::Scratch indicatorScratch_;
};

} // namespace qc
