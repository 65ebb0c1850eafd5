#pragma once

#include "platform/Background.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "report/BugReportPayload.h"
#include "report/ReportSnapshot.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace qc {

// What all attachments of one report may add up to: 15 MiB.
inline constexpr std::int64_t attachmentBudgetBytes = 15'728'640;

// Settings of the report protocol. The defaults are the product's; tests shorten the time limits and
// allow plain http to a server on 127.0.0.1.
struct ReportSettings {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds tokenTimeout{15'000};
    std::chrono::milliseconds uploadTimeout{60'000};
    std::chrono::milliseconds reportTimeout{15'000};
    // The token reply is a small JSON object; the replies to the upload and the report go unread.
    std::size_t maxReplyBytes = 64 * 1024;
    bool allowLoopbackHttp = false;
};

// Why an upload failed: a domain, a code within it and the text the user reads.
struct ReportError {
    // This protocol's own refusals.
    static constexpr const char* reporterDomain = "BugReporter";
    static constexpr int tokenRefused = 1;
    static constexpr int uploadRefused = 2;
    static constexpr int overBudget = 3;
    // The network (code: the HttpErrorKind) and the file (code 1 cannot open, 2 cannot read).
    static constexpr const char* httpDomain = "Http";
    static constexpr const char* fileDomain = "File";

    std::string domain;
    int code = 0;
    std::string description;
    bool operator==(const ReportError&) const = default;
};

// Where to put one file: the upload-token reply.
struct UploadTicket {
    std::string presignedUrl;
    std::string pathname;
    bool operator==(const UploadTicket&) const = default;
};

// Reads an upload-token reply. Accepted only with a status from 200 to 299 and a JSON object whose
// "presignedUrl" is a usable address (https, or http on 127.0.0.1 when allowed) and whose "pathname" is
// a text. Otherwise error 1, described by the object's "error" text when it has one (whatever the
// status). Any bytes may come in; nothing here throws.
std::variant<UploadTicket, ReportError> parseUploadTokenReply(int status, std::string_view body,
                                                              bool allowLoopbackHttp);

// The network side of a report: uploading one attachment (read the file off the main thread, ask for a
// presigned address, put the bytes there) and posting the report. Callbacks run on the main run loop;
// the client must outlive them.
class ReportClient {
public:
    using UploadResult = std::variant<AttachmentRef, ReportError>;

    ReportClient(Background& background, Http& http, const Defaults& defaults, ReportSettings settings);

    // Reads at most remainingBytes + 1 bytes of the file: a file over what is left of the budget is
    // refused (error 3) before any request, without being read whole.
    void upload(const PendingAttachment& attachment, const std::string& reportId, std::int64_t remainingBytes,
                std::function<void(UploadResult)> done);
    // POSTs the encoded report document; the caller judges the reply's status.
    void postReport(std::string body, std::function<void(HttpResult)> done);

    const ReportSettings& settings() const { return settings_; }

private:
    void requestToken(const PendingAttachment& attachment, const std::string& reportId, std::string bytes,
                      std::function<void(UploadResult)> done);
    void put(const PendingAttachment& attachment, const UploadTicket& ticket, std::string bytes,
             std::function<void(UploadResult)> done);

    Background& background_;
    Http& http_;
    const Defaults& defaults_;
    ReportSettings settings_;
};

} // namespace qc
