#pragma once

#include "platform/Http.h"
#include "platform/RunLoop.h"

#include <deque>

namespace qc {

// HTTP in memory. Every request is recorded. With a `server` set, each request is answered by it on the
// next turn of the run loop; without one, requests wait until the test answers them in order.
class SimHttp final : public Http {
public:
    explicit SimHttp(RunLoop& runLoop) : runLoop_(runLoop) {}
    void send(HttpRequest request, std::function<void(HttpResult)> done) override;

    // Answers the oldest waiting request (on the next turn). False when none waits.
    bool answer(HttpResult result);
    std::size_t waitingCount() const { return waiting_.size(); }

    std::function<HttpResult(const HttpRequest&)> server;
    std::vector<HttpRequest> requests;

private:
    RunLoop& runLoop_;
    std::deque<std::function<void(HttpResult)>> waiting_;
};

} // namespace qc
