#pragma once

#include "platform/Cameras.h"

#include <array>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace qc {

// The reads a test can make fail.
enum class CameraRead { deviceCount, fillDevices, runningSomewhere };

// Camera devices in memory. Starts with one built-in camera, idle.
class SimCameras final : public Cameras {
public:
    struct Device {
        CameraId id = 0;
        bool running = false;
    };

    static constexpr CameraId kBuiltInCamera = 60;
    // Names every device in failRead.
    static constexpr CameraId kEveryDevice = 0;

    std::optional<std::size_t> deviceCount() override;
    std::optional<std::vector<CameraId>> fillDevices(std::size_t capacity) override;
    std::optional<bool> isRunningSomewhere(CameraId device) override;

    // A camera is on: the first device runs (a built-in camera is added when none is listed).
    void cameraOn();
    // Every camera is off.
    void camerasOff();

    // This read fails, for one device or for every device.
    void failRead(CameraRead read, CameraId device = kEveryDevice);
    void clearFailures() { failing_.clear(); }
    // Between the next size query and its fill, the last `count` devices go away (unplugged).
    void shrinkBeforeNextFill(std::size_t count) { shrinkBeforeFill_ = count; }

    std::size_t readsOf(CameraRead read) const { return reads_[static_cast<std::size_t>(read)]; }
    // Reads of a device that is not listed: a reader that invents identifiers shows up here.
    std::size_t unknownDeviceReads() const { return unknownDeviceReads_; }

    std::vector<Device> devices{Device{kBuiltInCamera, false}};

private:
    bool fails(CameraRead read, CameraId device);

    std::set<std::pair<CameraRead, CameraId>> failing_;
    std::size_t shrinkBeforeFill_ = 0;
    std::array<std::size_t, 3> reads_{};
    std::size_t unknownDeviceReads_ = 0;
};

} // namespace qc
