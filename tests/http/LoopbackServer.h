#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qc {

// An HTTP server on 127.0.0.1 (any free port) for one test. Register routes on `server`, then start().
// Handlers call record() to keep what they were sent; hang() and trickle() serve the slow cases until
// the server stops.
class LoopbackServer {
public:
    struct Seen {
        std::string method;
        std::string target; // path and query
        std::string body;
        httplib::Headers headers;
    };

    LoopbackServer() : owned_(std::make_unique<httplib::Server>()), server(*owned_) {}
    // Speaks TLS with this certificate and key.
    LoopbackServer(X509* certificate, EVP_PKEY* key)
        : owned_(std::make_unique<httplib::SSLServer>(certificate, key)), server(*owned_), scheme_("https") {}
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
        server.stop();
        if (thread_.joinable()) thread_.join();
    }

    void start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        // stop() does nothing to a server that has not begun listening, so wait for it to begin.
        while (!server.is_running())
            std::this_thread::yield();
    }

    std::string url(const std::string& target) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + target;
    }
    int port() const { return port_; }

    void record(const httplib::Request& request) {
        std::string target = request.path;
        if (!request.params.empty()) {
            target += "?";
            for (const auto& [k, v] : request.params)
                target += k + "=" + v + "&";
            target.pop_back();
        }
        {
            std::lock_guard lock(mutex_);
            seen_.push_back({request.method, target, request.body, request.headers});
        }
        wake_.notify_all();
    }
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Waits until `count` requests have arrived; false when the limit passes first.
    bool awaitSeen(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, limit, [&] { return seen_.size() >= count; });
    }

    // Never answers: holds the request until the server stops.
    void hang() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return released_; });
    }
    // One byte every 20 ms, without end.
    void trickle(httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return released_; }))
                return false;
            lock.unlock();
            return sink.write("x", 1);
        });
    }
    // As fast as the client takes it, without end.
    static void endless(httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            static const std::string chunk(16 * 1024, 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    }

private:
    std::unique_ptr<httplib::Server> owned_;

public:
    httplib::Server& server;

private:
    std::string scheme_ = "http";
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::vector<Seen> seen_;
    int port_ = 0;
    std::thread thread_;
};

} // namespace qc
