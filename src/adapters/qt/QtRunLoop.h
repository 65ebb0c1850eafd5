#pragma once

#include "platform/RunLoop.h"

namespace qc {

// The main run loop on the Qt event loop of the running application (a QCoreApplication must exist).
// Timers run in the wall clock's time; repeating timers are coarse-free (Qt::PreciseTimer).
class QtRunLoop final : public RunLoop {
public:
    Date now() const override;
    Timer every(double intervalSeconds, std::function<void()> fn) override;
    Timer after(double delaySeconds, std::function<void()> fn) override;
    void post(std::function<void()> fn) override;
};

} // namespace qc
