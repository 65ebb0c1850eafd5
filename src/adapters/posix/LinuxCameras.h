#pragma once

#include "platform/Background.h"
#include "platform/Cameras.h"

#include <memory>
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
// Walking every process's descriptors takes long on a busy desktop (a second and more at 100,000), so
// the walk runs on the background, one at a time, for every listed device at once (findHolders). A
// read answers at once from the last finished walk and starts the next one when none is under way: a
// detection pass sees what the walk started by the pass before it found, and the main thread never
// waits for /proc.
//
// A device's identifier is its number plus one (video0 is 1), so that no device is 0, which names no
// object elsewhere in the hardware ports.
class LinuxCameras final : public Cameras {
public:
    explicit LinuxCameras(Background& background, std::string sysRoot = "/sys",
                          std::string procRoot = "/proc", std::string devRoot = "/dev");
    // A walk under way stops early; its result is dropped.
    ~LinuxCameras() override;
    LinuxCameras(const LinuxCameras&) = delete;
    LinuxCameras& operator=(const LinuxCameras&) = delete;

    // No video4linux folder means no camera (zero), not a failed read.
    std::optional<std::size_t> deviceCount() override;
    std::optional<std::vector<CameraId>> fillDevices(std::size_t capacity) override;
    // Absent when the device is no longer listed, no walk has looked at it yet, or the last walk could
    // not read the process table.
    std::optional<bool> isRunningSomewhere(CameraId device) override;

private:
    // What the last finished walk saw; written by the background, read by the main thread.
    struct Walks;

    std::optional<std::vector<CameraId>> listDevices() const;
    void startWalk();

    Background& background_;
    std::string sysRoot_;
    std::string procRoot_;
    std::string devRoot_;
    std::shared_ptr<Walks> walks_;
    Job walk_;
    // The devices asked about since the last walk started.
    std::vector<CameraId> asked_;
};

} // namespace qc
