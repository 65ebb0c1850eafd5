#pragma once

// A virtual X display that a test suite starts (Xvfb), for tests against a real X server.

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace qc::test {

class VirtualDisplay {
public:
    // Starts Xvfb on a free display; problem() says why when it could not.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N"
    const std::string& display() const { return display_; }
    const std::string& problem() const { return problem_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
    std::string problem_;
};

} // namespace qc::test
