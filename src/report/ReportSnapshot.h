#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

enum class ReportKind { bug, feature };

// Every kind in the order the picker lists them.
inline constexpr ReportKind allReportKinds[] = {ReportKind::bug, ReportKind::feature};
// "bug" or "feature": the kind's name in the report and its fingerprint.
std::string_view rawValue(ReportKind kind);

// A file picked for upload.
struct PendingAttachment {
    std::string id; // a new UUID for each pick: the same file picked twice is listed twice
    std::filesystem::path fileURL;
    std::string filename;    // the path's last component
    std::int64_t size = 0;   // bytes when picked; 0 when the size could not be read
    std::string contentType; // MIME type
    bool operator==(const PendingAttachment&) const = default;
};

// The form frozen at the start of a send (and built afresh for the preview).
struct ReportSnapshot {
    ReportKind kind = ReportKind::bug;
    std::string description; // trimmed
    std::string email;       // trimmed
    bool includeDiagnostics = true;
    std::vector<PendingAttachment> attachments;

    // What identifies the content for the report identifier: kind, texts, the diagnostics choice and
    // each file's path and size, joined by U+001F.
    std::string fingerprint() const;

    bool operator==(const ReportSnapshot&) const = default;
};

// A kind of file the attachment panel accepts.
struct AttachmentType {
    std::string_view name;
    std::string_view mimeType;
    std::vector<std::string_view> extensions;
};

// PNG, JPEG, GIF, WebP and ZIP, in that order.
const std::vector<AttachmentType>& attachmentTypes();
// The MIME type for a file name by its extension; "application/octet-stream" when it names none.
std::string mimeTypeForFilename(std::string_view filename);

} // namespace qc
