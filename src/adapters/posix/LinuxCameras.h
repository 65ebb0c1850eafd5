#pragma once

#include "platform/Cameras.h"

#include <optional>
#include <string>
#include <vector>

namespace qc {

// Cameras on Linux: the video devices the kernel lists under <sys>/class/video4linux ("video0",
// "video1", ...), and a device counted as running while any process of this user holds it open, seen as
// a descriptor in <proc>/<pid>/fd that links to <dev>/videoN. Needs no privileges: other users'
// processes are not looked at, and a process whose descriptors cannot be read is passed over. The roots
// are parameters so that a test can point them at a tree of its own.
//
// A device's identifier is its number plus one (video0 is 1), so that no device is 0, which names no
// object elsewhere in the hardware ports.
class LinuxCameras final : public Cameras {
public:
    explicit LinuxCameras(std::string sysRoot = "/sys", std::string procRoot = "/proc",
                          std::string devRoot = "/dev");

    // No video4linux folder means no camera (zero), not a failed read.
    std::optional<std::size_t> deviceCount() override;
    std::optional<std::vector<CameraId>> fillDevices(std::size_t capacity) override;
    // Absent when the device is no longer listed or no process can be looked at.
    std::optional<bool> isRunningSomewhere(CameraId device) override;

private:
    std::optional<std::vector<CameraId>> listDevices() const;

    std::string sysRoot_;
    std::string procRoot_;
    std::string devRoot_;
};

} // namespace qc
