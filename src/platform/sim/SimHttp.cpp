/*
 * Records requests and hands each result to its callback through the run loop, so `done` does not
 * run inside send() or answer().
 */
#include "platform/sim/SimHttp.h"

namespace qc {

void SimHttp::send(HttpRequest request, std::function<void(HttpResult)> done) {
    requests.push_back(request);
    if (!server) {
        waiting_.push_back(std::move(done));
        return;
    }
    // The server itself runs now; only the delivery of its result waits.
    runLoop_.post([done = std::move(done), result = server(request)]() mutable { done(std::move(result)); });
}

bool SimHttp::answer(HttpResult result) {
    if (waiting_.empty()) return false;
    auto done = std::move(waiting_.front());
    waiting_.pop_front();
    runLoop_.post(
        [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    return true;
}

} // namespace qc
