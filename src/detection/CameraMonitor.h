#pragma once

#include "platform/Cameras.h"

#include <vector>

namespace qc {

// Whether any camera is in use, asked of the camera devices on every detection pass.
struct CameraMonitor {
    CameraMonitor() = delete;

    // True when any listed camera runs. With no camera listed, the sandboxed edition cannot see cameras at
    // all, so there a sustained recording indicator without microphone use is taken as camera use.
    static bool isCameraActive(Cameras& cameras, bool microphoneActive, bool indicatorSustained,
                               bool sandboxed);

    // The listed camera devices; empty when the list cannot be read. A list that shrank after its size was
    // asked is cut to what was filled.
    static std::vector<CameraId> allDevices(Cameras& cameras);
};

} // namespace qc
