#pragma once

// The audio hardware adapter connected to a sound server of the test's own (SoundServer).

#include "SoundServer.h"

#include "adapters/pulse/PulseAudioHardware.h"
#include "detection/AudioInputMonitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace qc::test {

using namespace std::chrono_literals;
using Capturing = std::optional<std::set<std::string>>;

// Waits for the server's news until the condition holds; false when it did not within the time.
inline bool waitUntil(const PulseAudioHardware& audio, const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto seen = audio.snapshot().generation();
        if (condition()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return false;
        audio.snapshot().waitForChange(seen, left);
    }
}

// Each test on a sound server of its own, with the adapter connected to it.
class PulseAudio : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.problem().empty()) GTEST_SKIP() << "no sound server: " << server.problem();
        // Tries again quickly, so that a server that is still coming up is found at once.
        audio = std::make_unique<PulseAudioHardware>(PulseAudioOptions{server.address(), "/proc", 20ms});
        if (!waitUntil(*audio, [&] { return audio->snapshot().connected(); })) {
            const std::string report = server.exitReport();
            if (!report.empty()) GTEST_SKIP() << "the sound server did not start: " << report;
            FAIL() << "the sound server runs, but no connection was made to " << server.address();
        }
    }

    Capturing capturing() { return AudioInputMonitor::capturingBundleIDs(*audio); }
    // The process object of the application with this program name, 0 when there is none.
    AudioObjectId processOf(const std::string& program) {
        for (AudioObjectId id : AudioInputMonitor::systemObjects(*audio, AudioObjectList::processes)) {
            if (audio->bundleId(id) == program) return id;
        }
        return 0;
    }

    SoundServer server;
    std::unique_ptr<PulseAudioHardware> audio;
};

} // namespace qc::test
