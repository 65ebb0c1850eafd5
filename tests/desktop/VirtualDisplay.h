#pragma once

// A virtual X display (Xvfb) that a test or a benchmark starts for itself, on a display number Xvfb
// picks; problem() says why there is none.

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace qc::test {

class VirtualDisplay {
public:
    // A screen of width × height pixels, 24 bits deep. openToEveryUser: any local user's clients may
    // connect (a compositor that refuses to run as root draws into a window here as another user); else
    // the server's usual access control holds.
    explicit VirtualDisplay(int width = 1280, int height = 800, bool openToEveryUser = false);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N"; empty when there is no display.
    const std::string& display() const { return display_; }
    const std::string& problem() const { return problem_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
    std::string problem_;
};

} // namespace qc::test
