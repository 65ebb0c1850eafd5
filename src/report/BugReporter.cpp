/*
 * Turns the fields of the form into one report and drives its sending as a chain of callbacks.
 * send() freezes the form into a SendRun, uploadNext() sends the attachments one after another and
 * collects their references, postReport() posts the document with those references, and
 * finishSend() closes the run. `sending` is true from the first step to the last and keeps
 * canSend() false meanwhile, so a path out of the chain that skipped finishSend() would leave the
 * sheet unable to send.
 */
#include "report/BugReporter.h"

#include "report/Text.h"
#include "report/Uuid.h"

#include <numeric>
#include <system_error>

namespace qc {

namespace {

constexpr const char* kUnreachableText =
    "Couldn't reach the reporting server. You can Copy details and send them by hand for now.";

} // namespace

// What one send carries from callback to callback. The snapshot is a copy, so edits made in the
// form while the send runs change neither the uploads nor the report.
struct BugReporter::SendRun {
    Snapshot snapshot;
    std::string reportId;
    std::vector<AttachmentRef> refs;
    // Sum of the bytes really read and uploaded, not of the sizes noted when the files were
    // picked; the budget for the next file is worked out from it.
    std::int64_t uploadedBytes = 0;
};

// Sending calls shared_from_this(), which needs a shared_ptr owner. The private Passkey keeps the
// constructor out of other code's reach while make_shared can still call it.
std::shared_ptr<BugReporter> BugReporter::create(ReportPorts ports, ReportSettings settings) {
    return std::make_shared<BugReporter>(Passkey{}, ports, settings);
}

BugReporter::BugReporter(Passkey, ReportPorts ports, ReportSettings settings)
    : ports_(ports), client_(ports.background, ports.http, ports.defaults, settings), reportId_(newUuid()) {
    description.setDidSet([this](const std::string&) {
        // A failed or copied outcome stays on show while the user types; a sent one has to go
        // because canSend() refuses as long as it is there.
        if (outcome() && outcome()->kind == Outcome::Kind::sent) outcome = std::nullopt;
    });
}

bool BugReporter::canSend() const {
    return !trimWhitespaceAndNewlines(description()).empty() && !sending() &&
           !(outcome() && outcome()->kind == Outcome::Kind::sent) && isEmailValid();
}

bool BugReporter::isEmailValid() const {
    auto trimmed = trimWhitespaceAndNewlines(email());
    return trimmed.empty() || looksLikeEmail(trimmed);
}

bool BugReporter::looksLikeEmail(const std::string& email) {
    auto at = email.find('@');
    if (at == std::string::npos || email.find('@', at + 1) != std::string::npos) return false;
    std::string_view local = std::string_view(email).substr(0, at);
    std::string_view domain = std::string_view(email).substr(at + 1);
    if (local.empty() || local.find(' ') != std::string_view::npos) return false;
    auto dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot == domain.size() - 1) return false;
    return domain.find(' ') == std::string_view::npos;
}

std::int64_t BugReporter::totalAttachmentBytes() const {
    return std::accumulate(attachments().begin(), attachments().end(), std::int64_t{0},
                           [](std::int64_t sum, const PendingAttachment& a) { return sum + a.size; });
}

// Files are judged one by one, so a small file can still fit after a larger one was skipped. With
// 10 MiB attached and a pick of 4, 3 and 1 MiB, the first makes 14, the second would make 17 and
// is skipped, and the third makes exactly 15 and is taken.
void BugReporter::addAttachments(const std::vector<std::filesystem::path>& picked) {
    auto list = attachments();
    std::int64_t total = totalAttachmentBytes();
    int accepted = 0;
    for (const auto& path : picked) {
        std::error_code ec;
        // Only a regular file can be sent: a named pipe or a device would keep the read at send time
        // (and the quit after it) waiting for ever. One that cannot be looked at counts as size 0.
        const auto status = std::filesystem::status(path, ec);
        if (!ec && !std::filesystem::is_regular_file(status)) {
            attachmentError = std::string(notAFileMessage);
            continue;
        }
        auto read = std::filesystem::file_size(path, ec);
        // On failure file_size() returns the largest uintmax_t, so ec must be looked at before the
        // number is used.
        std::int64_t size = ec ? 0 : static_cast<std::int64_t>(read);
        if (total + size <= attachmentBudgetBytes) {
            auto filename = path.filename().string();
            list.push_back({newUuid(), path, filename, size, mimeTypeForFilename(filename)});
            total += size;
            ++accepted;
        } else {
            attachmentError = std::string(overBudgetMessage);
        }
    }
    // The list can only have grown here, so comparing sizes is enough to tell whether there is
    // anything to publish.
    if (list.size() != attachments().size()) attachments = std::move(list);
    if (accepted > 0) attachmentError = std::nullopt;
}

void BugReporter::removeAttachment(const PendingAttachment& attachment) {
    auto list = attachments();
    // Entries are matched by id, so of a file added twice just the chosen entry goes. Erasing from
    // the copy keeps `attachment` valid during the comparison even if it refers to an element of
    // the model's own list.
    std::erase_if(list, [&](const PendingAttachment& a) { return a.id == attachment.id; });
    attachments = std::move(list);
    attachmentError = std::nullopt;
}

BugReporter::Snapshot BugReporter::snapshot() const {
    return {kind(), trimWhitespaceAndNewlines(description()), trimWhitespaceAndNewlines(email()),
            includeDiagnostics(), attachments()};
}

// Only the latest content is remembered. If "Crash" was sent as A and failed, a retry keeps A;
// changing the text to "Crash!" gives B, and going back to "Crash" gives a third identifier.
std::string BugReporter::assignReportId(const Snapshot& snapshot) {
    auto fingerprint = snapshot.fingerprint();
    if (reportIdContent_ && *reportIdContent_ == fingerprint) return reportId_;
    reportId_ = newUuid();
    reportIdContent_ = std::move(fingerprint);
    return reportId_;
}

BugReportPayload BugReporter::payload(const Snapshot& snapshot, const std::string& reportId,
                                      const std::vector<AttachmentRef>& refs) const {
    // The clock is read at each call, so a preview and a later send are built with different
    // times.
    return makePayload(snapshot, reportId, refs, ports_.environment, ports_.runLoop.now());
}

std::string BugReporter::previewJSON() const {
    return encodePretty(payload(snapshot(), reportId_, {}).toJson()).value_or("{}");
}

void BugReporter::copyToClipboard() {
    if (ports_.pasteboard.setText(previewJSON()))
        outcome = Outcome::copied();
    else
        outcome = Outcome::failed(copyFailedMessage);
}

void BugReporter::send() {
    if (!canSend()) return;
    auto run = std::make_shared<SendRun>();
    run->snapshot = snapshot();
    // Set before any work starts, so a second call returns at canSend().
    sending = true;
    outcome = std::nullopt;
    run->reportId = assignReportId(run->snapshot);
    uploadNext(std::move(run), 0);
}

// One step of the chain; each successful upload calls it again with the next index. Two files run
// as index 0 "(1/2)", index 1 "(2/2)", then index 2, which equals the size and moves on to the
// report. Without attachments index 0 already does.
void BugReporter::uploadNext(std::shared_ptr<SendRun> run, std::size_t index) {
    const auto& files = run->snapshot.attachments;
    if (index == files.size()) return postReport(std::move(run));
    const auto& file = files[index];
    if (files.size() == 1)
        uploadStatus = "Uploading " + file.filename + "…";
    else
        uploadStatus = "Uploading " + file.filename + " (" + std::to_string(index + 1) + "/" +
                       std::to_string(files.size()) + ")…";
    // `self` keeps the model alive, and with it client_, whose own callbacks hold a bare pointer
    // to the client. The limit shrinks as files go up: after one of 5,242,880 bytes, 10,485,760
    // are left.
    client_.upload(file, run->reportId, attachmentBudgetBytes - run->uploadedBytes,
                   [self = shared_from_this(), run, index](ReportClient::UploadResult result) {
                       // The first failure ends the run and no report is posted. A retry starts a
                       // new run from the first file.
                       if (auto* error = std::get_if<ReportError>(&result)) {
                           const auto& name = run->snapshot.attachments[index].filename;
                           return self->finishSend(Outcome::failed("Couldn't upload " + name + " — " +
                                                                   error->description +
                                                                   ". Remove it or try again."));
                       }
                       auto ref = std::get<AttachmentRef>(std::move(result));
                       run->uploadedBytes += ref.size;
                       run->refs.push_back(std::move(ref));
                       self->uploadNext(run, index + 1);
                   });
}

void BugReporter::postReport(std::shared_ptr<SendRun> run) {
    if (run->snapshot.attachments.empty())
        uploadStatus = std::nullopt;
    else
        uploadStatus = std::string("Sending…");
    auto body = encodeCompact(payload(run->snapshot, run->reportId, run->refs).toJson());
    if (!body) return finishSend(Outcome::failed("Couldn't prepare the report."));
    client_.postReport(std::move(*body), [self = shared_from_this()](HttpResult result) {
        if (std::holds_alternative<HttpError>(result))
            return self->finishSend(Outcome::failed(kUnreachableText));
        int status = std::get<HttpReply>(result).status;
        // Any other status is a failure, redirects included: 302 gives "The server returned 302".
        if (status >= 200 && status <= 299) return self->finishSend(Outcome::sent());
        self->finishSend(Outcome::failed("The server returned " + std::to_string(status) +
                                         ". You can Copy details and send them by hand for now."));
    });
}

void BugReporter::finishSend(Outcome result) {
    // The outcome is written before `sending` drops. In the other order canSend() would be true
    // for a moment after a successful send.
    outcome = std::move(result);
    sending = false;
    uploadStatus = std::nullopt;
}

} // namespace qc
