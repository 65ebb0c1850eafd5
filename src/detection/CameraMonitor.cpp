/*
 * Reads the camera list afresh on each check, keeping no state between passes, and looks for a
 * listed device that runs.
 */
#include "detection/CameraMonitor.h"

namespace qc {

std::vector<CameraId> CameraMonitor::allDevices(Cameras& cameras) {
    const auto count = cameras.deviceCount();
    if (!count || *count == 0) return {};
    auto filled = cameras.fillDevices(*count);
    if (!filled) return {};
    // The count and the fill are separate requests: if 2 were counted and 3 came back, the third
    // is dropped.
    if (filled->size() > *count) filled->resize(*count);
    return std::move(*filled);
}

bool CameraMonitor::isCameraActive(Cameras& cameras, bool microphoneActive, bool indicatorSustained,
                                   bool sandboxed) {
    const auto devices = allDevices(cameras);
    if (devices.empty()) return sandboxed && !microphoneActive && indicatorSustained;
    bool running = false;
    for (CameraId device : devices) {
        // A device whose state cannot be read counts as not running.
        if (cameras.isRunningSomewhere(device).value_or(false)) running = true;
    }
    return running;
}

} // namespace qc
