#pragma once

#include <functional>

namespace qc {

// Work off the main thread. The job runs elsewhere and returns a continuation, which is posted back to
// the main run loop.
class Background {
public:
    virtual ~Background() = default;
    virtual void run(std::function<std::function<void()>()> job) = 0;
};

} // namespace qc
