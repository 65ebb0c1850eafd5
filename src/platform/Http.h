#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qc {

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
    std::string method = "GET"; // GET, POST or PUT
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;
    // When set, the body is streamed from this file instead of `body`.
    std::optional<std::filesystem::path> bodyFile;
    std::chrono::milliseconds connectTimeout{10'000};
    // The whole exchange, from connecting to the last byte of the reply.
    std::chrono::milliseconds totalTimeout{60'000};
    // A reply body longer than this is cut off and the request fails.
    std::size_t maxReplyBytes = 1024 * 1024;
    // Whether the caller reads the reply's body. When not, the exchange ends with the status line and
    // the headers: the body is neither waited for nor kept, and its length is no failure.
    bool readsReplyBody = true;
};

// A complete HTTP reply, whatever its status; judging the status is the caller's business.
struct HttpReply {
    int status = 0;
    std::vector<HttpHeader> headers;
    std::string body;
};

enum class HttpErrorKind {
    refused = 1,   // the request is not allowed (scheme, host, method or header)
    cannotConnect, // no connection to the server
    timedOut,      // a time limit ran out
    secureConnection,
    replyTooLarge,
    badReply, // what came back is not an HTTP reply
    bodyFile, // the file to send could not be read
    transport,
};

// A failed request. The message is a fixed text for the kind: it never holds the address (whose query
// may be a signature) nor a header value.
struct HttpError {
    HttpErrorKind kind = HttpErrorKind::transport;
    std::string message;

    static HttpError of(HttpErrorKind kind);
};

using HttpResult = std::variant<HttpReply, HttpError>;

// HTTP requests off the main thread.
class Http {
public:
    virtual ~Http() = default;
    // Starts the request and returns at once; `done` runs later on the main run loop, exactly once
    // (never inside send()).
    virtual void send(HttpRequest request, std::function<void(HttpResult)> done) = 0;
};

inline HttpError HttpError::of(HttpErrorKind kind) {
    switch (kind) {
    case HttpErrorKind::refused:
        return {kind, "the address isn't allowed"};
    case HttpErrorKind::cannotConnect:
        return {kind, "couldn't connect to the server"};
    case HttpErrorKind::timedOut:
        return {kind, "the request timed out"};
    case HttpErrorKind::secureConnection:
        return {kind, "a secure connection to the server couldn't be made"};
    case HttpErrorKind::replyTooLarge:
        return {kind, "the server's reply was too large"};
    case HttpErrorKind::badReply:
        return {kind, "the server's reply wasn't understood"};
    case HttpErrorKind::bodyFile:
        return {kind, "the file to send couldn't be read"};
    case HttpErrorKind::transport:
        break;
    }
    return {HttpErrorKind::transport, "the network connection failed"};
}

} // namespace qc
