#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qc {

using CameraId = std::uint32_t;

// The system's camera devices and whether any process is using them. Every read can fail; a failed read is
// an absent value.
class Cameras {
public:
    virtual ~Cameras() = default;

    // The device list is read as its size, then a fill into room for that many identifiers; the fill returns
    // the identifiers it actually wrote (never more than `capacity`, fewer when the list shrank meanwhile).
    virtual std::optional<std::size_t> deviceCount() = 0;
    virtual std::optional<std::vector<CameraId>> fillDevices(std::size_t capacity) = 0;

    // True when some process is using the device (any non-zero value the system reports).
    virtual std::optional<bool> isRunningSomewhere(CameraId device) = 0;
};

} // namespace qc
