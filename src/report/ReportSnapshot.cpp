/*
 * Gives a report's content a comparable text form and maps file names to MIME types. The model
 * compares fingerprints to decide whether a retry keeps its identifier.
 */
#include "report/ReportSnapshot.h"

#include <algorithm>
#include <cctype>

namespace qc {

std::string_view rawValue(ReportKind kind) {
    return kind == ReportKind::feature ? "feature" : "bug";
}

// Separators keep neighbouring fields apart: without them "ab" with "c" would equal "a" with "bc".
// Attachments count by path, size and order but not by id, so removing a file and adding it again
// unchanged gives the same fingerprint.
std::string ReportSnapshot::fingerprint() const {
    constexpr char kSeparator = '\x1F';
    std::string text(rawValue(kind));
    text += kSeparator;
    text += description;
    text += kSeparator;
    text += email;
    text += kSeparator;
    text += includeDiagnostics ? "d" : "b";
    for (const auto& a : attachments) {
        text += kSeparator;
        text += a.fileURL.string();
        text += '|';
        text += std::to_string(a.size);
    }
    return text;
}

// Extensions must be in lower case here, because the lookup lowers the file name's before
// comparing.
const std::vector<AttachmentType>& attachmentTypes() {
    static const std::vector<AttachmentType> types{
        {"PNG", "image/png", {"png"}},       {"JPEG", "image/jpeg", {"jpg", "jpeg", "jpe"}},
        {"GIF", "image/gif", {"gif"}},       {"WebP", "image/webp", {"webp"}},
        {"ZIP", "application/zip", {"zip"}},
    };
    return types;
}

std::string mimeTypeForFilename(std::string_view filename) {
    // The last dot decides: "Shot.PNG" gives image/png, while "README" and "notes." fall through
    // to the general type.
    auto dot = filename.rfind('.');
    if (dot != std::string_view::npos && dot + 1 < filename.size()) {
        std::string extension(filename.substr(dot + 1));
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const auto& type : attachmentTypes()) {
            if (std::find(type.extensions.begin(), type.extensions.end(), extension) != type.extensions.end())
                return std::string(type.mimeType);
        }
    }
    return "application/octet-stream";
}

} // namespace qc
