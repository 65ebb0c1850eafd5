/*
 * Carries attachments and the finished report to the server. An upload passes through three
 * stages: upload() reads the file on a worker, requestToken() asks where to put it, and put()
 * sends the bytes there. Each stage either hands the bytes and `done` to the next or ends the
 * upload by calling `done` with an error. The size announced, checked and reported back is that of
 * the bytes read, not the one noted when the file was picked.
 */
#include "report/ReportClient.h"

#include "report/BugReportConfig.h"
#include "report/ReportAddress.h"

#include <fstream>
#include <memory>
#include <utility>

namespace qc {

namespace {

// These texts are set into the model's sentence "Couldn't upload … — ….", so they start in lower
// case and have no full stop.
constexpr const char* kTokenRefusedText = "the server couldn't prepare the upload";
constexpr const char* kUploadRefusedText = "the upload didn't complete";
constexpr const char* kOverBudgetText =
    "it has changed since you added it and would put attachments over 15MB";

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

ReportError fromHttp(const HttpError& error) {
    return {ReportError::httpDomain, static_cast<int>(error.kind), error.message};
}

// Holds either the bytes or an error; a failed read drops what it had read so far.
struct FileRead {
    std::string bytes;
    std::optional<ReportError> error;
};

// Runs off the main thread.
FileRead readAtMost(const std::filesystem::path& path, std::int64_t maxBytes) {
    // A file swapped for a named pipe since it was added would block the read until a writer comes.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && !std::filesystem::is_regular_file(status))
        return {{}, ReportError{ReportError::fileDomain, 1, "the file couldn't be opened"}};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, ReportError{ReportError::fileDomain, 1, "the file couldn't be opened"}};
    FileRead result;
    constexpr std::int64_t chunk = 256 * 1024;
    // The buffer grows by up to 256 KiB per round and is cut back to what arrived. A file of
    // 300,000 bytes under a larger limit gives 262,144 and then 37,856 bytes, and the second round
    // meets the end of the file.
    while (static_cast<std::int64_t>(result.bytes.size()) < maxBytes) {
        std::streamsize want =
            std::min<std::int64_t>(chunk, maxBytes - static_cast<std::int64_t>(result.bytes.size()));
        auto size = result.bytes.size();
        result.bytes.resize(size + static_cast<std::size_t>(want));
        in.read(result.bytes.data() + size, want);
        result.bytes.resize(size + static_cast<std::size_t>(in.gcount()));
        // Reaching the end during a read sets failbit along with eofbit, so testing for fail()
        // would turn every normal end of file into an error. bad() stands for a real read failure.
        if (in.bad()) return {{}, ReportError{ReportError::fileDomain, 2, "the file couldn't be read"}};
        if (in.eof()) break;
    }
    return result;
}

HttpRequest jsonPost(std::string url, std::string body, std::chrono::milliseconds totalTimeout,
                     const ReportSettings& settings) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(body);
    request.connectTimeout = settings.connectTimeout;
    request.totalTimeout = totalTimeout;
    request.maxReplyBytes = settings.maxReplyBytes;
    return request;
}

} // namespace

std::variant<UploadTicket, ReportError> parseUploadTokenReply(int status, std::string_view body,
                                                              bool allowLoopbackHttp) {
    ReportError refused{ReportError::reporterDomain, ReportError::tokenRefused, kTokenRefusedText};
    // The last argument turns exceptions off: malformed text comes back as a discarded value.
    auto reply = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return refused;
    // Taken over before the status is judged, so a refusal with status 400 and {"error": "too
    // large"} shows "too large". A 2xx reply that lacks a usable field shows the server's text as
    // well.
    if (auto error = reply.find("error"); error != reply.end() && error->is_string())
        refused.description = error->get<std::string>();
    if (!isSuccess(status)) return refused;
    auto url = reply.find("presignedUrl");
    auto pathname = reply.find("pathname");
    // The types are checked first because get<std::string>() throws on a value that is not a
    // string.
    if (url == reply.end() || !url->is_string() || pathname == reply.end() || !pathname->is_string())
        return refused;
    auto address = url->get<std::string>();
    // The file's bytes will go to this address, so it has to pass the check before a ticket
    // exists.
    if (!isUsableReportAddress(address, allowLoopbackHttp)) return refused;
    return UploadTicket{std::move(address), pathname->get<std::string>()};
}

// Background, Http and Defaults are held by reference and must outlive the client; the settings
// are copied.
ReportClient::ReportClient(Background& background, Http& http, const Defaults& defaults,
                           ReportSettings settings)
    : background_(background), http_(http), defaults_(defaults), settings_(settings) {}

void ReportClient::upload(const PendingAttachment& attachment, const std::string& reportId,
                          std::int64_t remainingBytes, std::function<void(UploadResult)> done) {
    // With nothing left the limit is 0: an empty file still passes, and a file of one byte or more
    // is refused.
    auto limit = std::max<std::int64_t>(remainingBytes, 0);
    // `done` may hold the last reference to its caller (the report model keeps itself alive that way), so
    // the job hands it on to the continuation instead of keeping a copy that would be released on the
    // worker thread.
    background_.run(
        [this, attachment, reportId, limit, done = std::move(done)]() mutable -> std::function<void()> {
            // The extra byte tells a file that just fits from one that is too large. With a limit
            // of 1,000, a file of 1,000 bytes yields 1,000 and passes, while one of 5,000 yields
            // 1,001 and is refused.
            auto read = std::make_shared<FileRead>(readAtMost(attachment.fileURL, limit + 1));
            // std::exchange leaves the job's `done` empty for certain, which a plain move of a
            // std::function does not promise. The read sits behind a shared_ptr, so copying the
            // continuation does not copy the bytes.
            return [this, attachment, reportId, limit, done = std::exchange(done, nullptr), read] {
                if (read->error) return done(*read->error);
                if (static_cast<std::int64_t>(read->bytes.size()) > limit)
                    return done(
                        ReportError{ReportError::reporterDomain, ReportError::overBudget, kOverBudgetText});
                // Moves the bytes out of the shared read, so the continuation can run only once.
                requestToken(attachment, reportId, std::move(read->bytes), done);
            };
        });
}

void ReportClient::requestToken(const PendingAttachment& attachment, const std::string& reportId,
                                std::string bytes, std::function<void(UploadResult)> done) {
    nlohmann::json body = {{"filename", attachment.filename},
                           {"contentType", attachment.contentType},
                           {"size", bytes.size()},
                           {"reportId", reportId}};
    auto encoded = encodeCompact(body);
    if (!encoded)
        return done(ReportError{ReportError::reporterDomain, ReportError::tokenRefused, kTokenRefusedText});
    auto request = jsonPost(BugReportConfig::uploadEndpoint(defaults_, settings_.allowLoopbackHttp),
                            std::move(*encoded), settings_.tokenTimeout, settings_);
    // A std::function must be copyable, and its copies would each duplicate the file's bytes; the
    // shared_ptr avoids that.
    auto shared = std::make_shared<std::string>(std::move(bytes));
    http_.send(std::move(request), [this, attachment, shared, done = std::move(done)](HttpResult result) {
        if (auto* error = std::get_if<HttpError>(&result)) return done(fromHttp(*error));
        const auto& reply = std::get<HttpReply>(result);
        auto ticket = parseUploadTokenReply(reply.status, reply.body, settings_.allowLoopbackHttp);
        if (auto* refused = std::get_if<ReportError>(&ticket)) return done(*refused);
        put(attachment, std::get<UploadTicket>(ticket), std::move(*shared), done);
    });
}

void ReportClient::put(const PendingAttachment& attachment, const UploadTicket& ticket, std::string bytes,
                       std::function<void(UploadResult)> done) {
    HttpRequest request;
    request.method = "PUT";
    request.url = ticket.presignedUrl;
    request.headers = {{"Content-Type", attachment.contentType}};
    // Taken before the bytes are moved into the request, which leaves `bytes` without a dependable
    // size.
    auto size = static_cast<std::int64_t>(bytes.size());
    request.body = std::move(bytes);
    request.connectTimeout = settings_.connectTimeout;
    request.totalTimeout = settings_.uploadTimeout;
    // Only the status counts: storage may answer with a body of any length.
    request.readsReplyBody = false;
    // The report refers to the file by the ticket's pathname, not by the presigned address. The
    // reference is built now and captured by value, because `ticket` belongs to the caller and may
    // be gone when the reply comes.
    AttachmentRef ref{ticket.pathname, attachment.filename, size};
    http_.send(std::move(request), [ref, done = std::move(done)](HttpResult result) {
        if (auto* error = std::get_if<HttpError>(&result)) return done(fromHttp(*error));
        if (!isSuccess(std::get<HttpReply>(result).status))
            return done(
                ReportError{ReportError::reporterDomain, ReportError::uploadRefused, kUploadRefusedText});
        done(ref);
    });
}

void ReportClient::postReport(std::string body, std::function<void(HttpResult)> done) {
    // The address is asked for at each post, from the same Defaults and loopback setting that the
    // token request uses.
    HttpRequest request = jsonPost(BugReportConfig::endpoint(defaults_, settings_.allowLoopbackHttp),
                                   std::move(body), settings_.reportTimeout, settings_);
    // Only the status counts: a report that arrived is sent, whatever the server says besides.
    request.readsReplyBody = false;
    http_.send(std::move(request), std::move(done));
}

} // namespace qc
