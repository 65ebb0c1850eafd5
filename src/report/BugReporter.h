#pragma once

#include "platform/Background.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/Http.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"
#include "report/BugReportPayload.h"
#include "report/ReportClient.h"
#include "report/ReportSnapshot.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// The ports a report model works through.
struct ReportPorts {
    RunLoop& runLoop;
    Background& background;
    Defaults& defaults;
    const Environment& environment;
    Http& http;
    Pasteboard& pasteboard;
};

// The model behind the report sheet: the form, its validation, the files to attach within the budget,
// the report identifier, the preview, the copy to the pasteboard and the send. One model per
// presentation of the sheet; nothing of it is stored.
//
// Always owned by a shared_ptr (create()): a running send keeps its model alive until it ends, also
// when the sheet that owned it is gone.
class BugReporter : public std::enable_shared_from_this<BugReporter> {
    struct Passkey {};

public:
    using Snapshot = ReportSnapshot;

    // The result of the last send or copy, shown as a banner.
    struct Outcome {
        enum class Kind { failed, sent, copied };
        Kind kind = Kind::sent;
        std::string text; // what failed; empty for sent and copied

        static Outcome failed(std::string text) { return {Kind::failed, std::move(text)}; }
        static Outcome sent() { return {Kind::sent, {}}; }
        static Outcome copied() { return {Kind::copied, {}}; }
        bool operator==(const Outcome&) const = default;
    };

    static constexpr const char* attachPanelMessage = "Attach screenshots or a zip — up to 15MB total.";
    static constexpr const char* overBudgetMessage =
        "That would put attachments over 15MB total — leave one out, or attach a smaller file.";
    // A pick that is not a regular file (a named pipe, a device) is left out with this message.
    static constexpr const char* notAFileMessage =
        "That isn't a file that can be attached — pick a screenshot or a zip.";
    static constexpr const char* copyFailedMessage = "Couldn't copy the report details — try again.";
    // The kinds of file the attachment panel offers, in order: PNG, JPEG, GIF, WebP, ZIP.
    static const std::vector<AttachmentType>& allowedContentTypes() { return attachmentTypes(); }

    static std::shared_ptr<BugReporter> create(ReportPorts ports, ReportSettings settings = {});
    BugReporter(Passkey, ReportPorts ports, ReportSettings settings);
    BugReporter(const BugReporter&) = delete;
    BugReporter& operator=(const BugReporter&) = delete;

    // Sent before every write of a published field.
    Signal<> objectWillChange;
    Published<ReportKind> kind{objectWillChange, ReportKind::bug};
    // Editing the description clears a `sent` outcome (and so enables Send again).
    Published<std::string> description{objectWillChange};
    Published<std::string> email{objectWillChange};
    Published<bool> includeDiagnostics{objectWillChange, true};
    Published<std::vector<PendingAttachment>> attachments{objectWillChange};
    Published<std::optional<std::string>> attachmentError{objectWillChange};
    Published<bool> sending{objectWillChange, false};
    Published<std::optional<std::string>> uploadStatus{objectWillChange};
    Published<std::optional<Outcome>> outcome{objectWillChange};

    // Shown by the preview; replaced by the first send (see assignReportId).
    const std::string& reportId() const { return reportId_; }

    // A non-blank description, no send running, no `sent` outcome showing, and a valid (or empty) e-mail.
    bool canSend() const;
    bool isEmailValid() const;
    std::int64_t totalAttachmentBytes() const;

    // Appends the files the attachment panel returned (its OK answer; a cancelled panel changes
    // nothing), each while the running total stays within 15 MiB; a file that would pass it is skipped
    // with overBudgetMessage, which stays only when no file of the pick was accepted.
    void addAttachments(const std::vector<std::filesystem::path>& picked);
    // Removes every entry with the attachment's id and clears attachmentError.
    void removeAttachment(const PendingAttachment& attachment);

    Snapshot snapshot() const;
    // Keeps the identifier while the content is the one it was issued for (a retry of an unchanged
    // form); any change of content issues a new one.
    std::string assignReportId(const Snapshot& snapshot);
    // The report as a send would build it now, pretty-printed, without attachment references; "{}" if it
    // cannot be encoded.
    std::string previewJSON() const;
    // Puts the preview on the pasteboard; `copied` only when the pasteboard took it.
    void copyToClipboard();
    // Uploads every attachment in order, then posts the report; ends in `sent` or one `failed` text.
    // Returns at once; the work runs off the main thread and reports back on the main run loop.
    void send();

    BugReportPayload payload(const Snapshot& snapshot, const std::string& reportId,
                             const std::vector<AttachmentRef>& attachments) const;

private:
    struct SendRun;
    void uploadNext(std::shared_ptr<SendRun> run, std::size_t index);
    void postReport(std::shared_ptr<SendRun> run);
    void finishSend(Outcome result);
    static bool looksLikeEmail(const std::string& email);

    ReportPorts ports_;
    ReportClient client_;
    std::string reportId_;
    std::optional<std::string> reportIdContent_;
};

} // namespace qc
