#pragma once

#include "platform/Signal.h"

namespace qc {

// Windows, displays and Spaces. Grows with what window masking and the covers need.
class WindowServer {
public:
    virtual ~WindowServer() = default;
    // Sent after the screen layout changed (a display added, removed, moved or resized).
    Signal<> screenParametersChanged;
    // Sent after the active Space changed.
    Signal<> activeSpaceChanged;
};

} // namespace qc
