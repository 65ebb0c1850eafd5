/*
 * Turns audio, window-list and camera readings into one MediaSigns per pass. Order matters: the
 * capturing list decides whether the indicator is looked for, the sustained indicator feeds the
 * microphone fallback, and both results go into the camera check.
 */
#include "detection/MediaProbe.h"

#include "detection/AudioInputMonitor.h"
#include "detection/CameraMonitor.h"

#include <algorithm>

namespace qc {

MediaSigns MediaProbe::sample(PrivacyIndicator::SustainTracker& sustain, const CallRules& rules,
                              bool remoteSession, const std::function<bool()>& indicatorOnScreen, Date now) {
    MediaSigns signs;
    signs.capturing = AudioInputMonitor::capturingBundleIDs(audio_);

    // Stays unset when there is no capturing list, which leads to the device-level fallback below;
    // an empty list gives false instead.
    std::optional<bool> microphone;
    bool ignoredOnly = false; // everything capturing is an ignored application
    if (signs.capturing) {
        const auto& capturing = *signs.capturing;
        microphone = std::any_of(capturing.begin(), capturing.end(),
                                 [&](const std::string& id) { return !rules.ignored.contains(id); });
        ignoredOnly = !*microphone && !capturing.empty();
    }

    const bool lit = !ignoredOnly && !remoteSession && indicatorOnScreen && indicatorOnScreen();
    // Called on every pass, even with lit forced to false, which clears the run, so an ignored
    // application's time never counts towards a later call.
    signs.indicatorSustained = sustain.update(lit, now);

    signs.microphone = microphone
                           ? *microphone
                           : AudioInputMonitor::deviceLevelMicrophoneActive(audio_, signs.indicatorSustained);

    // ignoredOnly implies a non-empty capturing list, so the dereference holds.
    const bool ignoredAppHoldsCamera =
        ignoredOnly &&
        std::any_of(signs.capturing->begin(), signs.capturing->end(),
                    [&](const std::string& id) { return rules.ignoredCoveringCamera.contains(id); });
    signs.camera =
        !ignoredAppHoldsCamera &&
        CameraMonitor::isCameraActive(cameras_, signs.microphone, signs.indicatorSustained, rules.sandboxed);
    return signs;
}

} // namespace qc
