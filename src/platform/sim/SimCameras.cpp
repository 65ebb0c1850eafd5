/*
 * Answers camera reads from a device list in memory, with each read counted and open to a failure
 * set by the test. A reader asks deviceCount() and then fillDevices(), between which devices can
 * be made to vanish.
 */
#include "platform/sim/SimCameras.h"

#include <algorithm>

namespace qc {

bool SimCameras::fails(CameraRead read, CameraId device) {
    ++reads_[static_cast<std::size_t>(read)];
    if (failing_.empty()) return false;
    return failing_.count({read, device}) > 0 || failing_.count({read, kEveryDevice}) > 0;
}

std::optional<std::size_t> SimCameras::deviceCount() {
    if (fails(CameraRead::deviceCount, kEveryDevice)) return std::nullopt;
    return devices.size();
}

std::optional<std::vector<CameraId>> SimCameras::fillDevices(std::size_t capacity) {
    if (fails(CameraRead::fillDevices, kEveryDevice)) return std::nullopt;
    // Capped at the list's size, so a larger count empties the list. A fill that failed above
    // leaves the shrink pending.
    devices.resize(devices.size() - std::min(shrinkBeforeFill_, devices.size()));
    shrinkBeforeFill_ = 0;
    std::vector<CameraId> ids;
    ids.reserve(std::min(capacity, devices.size()));
    for (const auto& d : devices) {
        if (ids.size() == capacity) break;
        ids.push_back(d.id);
    }
    return ids;
}

std::optional<bool> SimCameras::isRunningSomewhere(CameraId device) {
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.id == device; });
    if (it == devices.end()) ++unknownDeviceReads_;
    // fails() comes first so that reads of unlisted devices are counted too.
    if (fails(CameraRead::runningSomewhere, device) || it == devices.end()) return std::nullopt;
    return it->running;
}

void SimCameras::cameraOn() {
    // Guards front(), which needs a device in the list.
    if (devices.empty()) devices.push_back(Device{kBuiltInCamera, false});
    devices.front().running = true;
}

void SimCameras::camerasOff() {
    for (auto& d : devices)
        d.running = false;
}

void SimCameras::failRead(CameraRead read, CameraId device) {
    failing_.insert({read, device});
}

} // namespace qc
