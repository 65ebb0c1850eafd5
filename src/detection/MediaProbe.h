#pragma once

#include "detection/CallRules.h"
#include "detection/CallSnapshot.h"
#include "detection/PrivacyIndicator.h"
#include "platform/AudioHardware.h"
#include "platform/Cameras.h"
#include "platform/Date.h"

#include <functional>

namespace qc {

// The media half of a detection pass: who captures the microphone, whether the recording indicator has
// counted for long enough, whether a camera runs. Each probe is asked only when its answer can matter.
class MediaProbe {
public:
    MediaProbe(AudioHardware& audio, Cameras& cameras) : audio_(audio), cameras_(cameras) {}

    // `indicatorOnScreen` looks for the recording indicator in the window list; it is not asked when an
    // ignored application or a remote session would account for the indicator anyway (an empty function
    // reads as not on screen). `sustain` is the detector's own filter, advanced once per pass.
    MediaSigns sample(PrivacyIndicator::SustainTracker& sustain, const CallRules& rules, bool remoteSession,
                      const std::function<bool()>& indicatorOnScreen, Date now);

private:
    AudioHardware& audio_;
    Cameras& cameras_;
};

} // namespace qc
