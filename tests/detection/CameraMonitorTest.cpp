/*
 * Runs CameraMonitor::isCameraActive against simulated cameras. Each row arranges a new
 * SimCameras, passes the three flags and compares the answer, then checks that no unknown device
 * was asked. The rows cover the direct route, where a listed device runs, and the sandboxed
 * fallback for an empty list.
 */
#include "detection/CameraMonitor.h"
#include "platform/sim/SimCameras.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qc {
namespace {

struct Case {
    std::string name;
    std::function<void(SimCameras&)> arrange;
    bool microphone = false;
    bool sustained = false;
    bool sandboxed = false;
    bool expected = false;
};

TEST(CameraMonitorTest, ACameraIsInUseWhenAnyListedDeviceRuns) {
    const auto none = [](SimCameras& c) { c.devices.clear(); };
    const auto on = [](SimCameras& c) { c.cameraOn(); };
    // The fallback needs all of these: no camera listed, sandboxed, a sustained indicator and a
    // free microphone. The first row has the last three but lists an idle camera, so the answer
    // stays false.
    const std::vector<Case> cases{
        {"the built-in camera idle", [](SimCameras&) {}, false, true, true, false},
        {"a camera on", on, false, false, false, true},
        {"the second of two cameras on",
         [](SimCameras& c) {
             c.devices.push_back({61, true});
         },
         false, false, false, true},
        {"a camera whose state cannot be read counts as off",
         [&](SimCameras& c) {
             on(c);
             c.failRead(CameraRead::runningSomewhere);
         },
         false, false, false, false},
        {"no camera listed, sandboxed, indicator sustained, microphone free", none, false, true, true, true},
        {"no camera listed, sandboxed, microphone in use", none, true, true, true, false},
        {"no camera listed, sandboxed, indicator not sustained", none, false, false, true, false},
        {"no camera listed, not sandboxed", none, false, true, false, false},
        {"an unreadable list is an empty one",
         [&](SimCameras& c) {
             on(c);
             c.failRead(CameraRead::fillDevices);
         },
         false, true, true, true},
        {"a camera unplugged while the list is read is not asked",
         [&](SimCameras& c) {
             c.devices.push_back({61, false});
             // The camera that stays is running, so the answer must still be true although the
             // list became shorter during the read.
             c.devices.front().running = true;
             c.shrinkBeforeNextFill(1);
         },
         false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimCameras cameras;
        c.arrange(cameras);
        EXPECT_EQ(CameraMonitor::isCameraActive(cameras, c.microphone, c.sustained, c.sandboxed), c.expected);
        // Catches a read of a device that is no longer there, which the result alone would not
        // reveal.
        EXPECT_EQ(cameras.unknownDeviceReads(), 0u);
    }
}

} // namespace
} // namespace qc
