#pragma once

#include "platform/Background.h"
#include "platform/Http.h"

#include <atomic>
#include <memory>

namespace qc {

// HTTP on libcurl. Each request runs on a Background worker with its own easy handle and posts its
// result back to the main run loop.
//
// Only https is spoken, with the peer's certificate and host name verified; plain http is allowed only to
// 127.0.0.1 and only with allowLoopbackHttp (tests against a local server). Redirects are not followed.
// Every request has a connect and a total time limit, and a reply body longer than its limit fails the
// request. Error texts are fixed per kind of failure: no address (a presigned one carries its signature
// in the query) and no header value ever reaches one.
struct CurlHttpOptions {
    bool allowLoopbackHttp = false;
};

class CurlHttp final : public Http {
public:
    using Options = CurlHttpOptions;

    explicit CurlHttp(Background& background, Options options = {});
    void send(HttpRequest request, std::function<void(HttpResult)> done) override;

    // For the quit: every request in flight ends within about a second (curl asks between pieces of
    // data, and at least once a second while nothing moves), failing as a transport error, and every
    // later one fails at once. Safe on any thread.
    void cancelAll();

    // The blocking exchange behind send(); safe on any thread. It ends early, as a transport error,
    // once `cancelled` (when given) holds.
    static HttpResult perform(const HttpRequest& request, const Options& options,
                              const std::atomic<bool>* cancelled = nullptr);

private:
    Background& background_;
    Options options_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace qc
