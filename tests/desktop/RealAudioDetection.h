#pragma once

// The detectors on a simulated platform whose audio hardware is a real adapter: everything but the
// microphones is simulated, and what the protections are asked is recorded.

#include "detection/DetectorSet.h"
#include "support/StandIns.h"

#include <memory>

namespace qc::test {

struct RealAudioDetection {
    explicit RealAudioDetection(AudioHardware& audio)
        : platform(sim.platformWith({.audioHardware = &audio})) {
        services.put<Protections>(std::make_unique<RecordingProtections>(journal));
        services.put<Detectors>(std::make_unique<DetectorSet>(services));
    }

    SimPlatform sim;
    Platform platform;
    Journal journal{sim.sounds};
    Services services{platform};
};

} // namespace qc::test
