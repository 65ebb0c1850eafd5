#pragma once

#include "platform/Date.h"
#include "platform/Environment.h"
#include "report/ReportSnapshot.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// The reference to one uploaded file.
struct AttachmentRef {
    std::string pathname; // the storage path the upload-token reply named
    std::string filename;
    std::int64_t size = 0; // bytes actually uploaded
    bool operator==(const AttachmentRef&) const = default;
};

// The report document sent to the reporting service. Optional members are left out of the JSON, never
// written as null.
struct BugReportPayload {
    // The hardware profile, sent only with the user's consent.
    struct Diagnostics {
        std::string deviceModel;
        std::string architecture;
        int cpuCores = 0;
        std::int64_t memoryGB = 0;
        std::string locale;
        std::string timeZone;
        std::string thermalState;
    };

    std::string app = "quietcurtain";
    std::string reportId;
    std::string createdAt;
    std::string kind;
    std::string description;
    std::optional<std::string> email;
    std::string appVersion;
    std::string appBuild;
    std::string osVersion;
    std::string consentLevel;
    std::optional<Diagnostics> diagnostics;
    std::optional<std::vector<AttachmentRef>> attachments;

    // Keys come out sorted (the JSON object keeps them in order).
    nlohmann::json toJson() const;
};

// Builds the document from a frozen form at `now`, gathering the hardware profile from `environment`
// when the form includes diagnostics. An empty e-mail and an empty list of references are left out.
BugReportPayload makePayload(const ReportSnapshot& snapshot, const std::string& reportId,
                             const std::vector<AttachmentRef>& attachments, const Environment& environment,
                             Date now);

// Compact or pretty-printed UTF-8 JSON with sorted keys and slashes as they are. Text that is not valid
// UTF-8 (a Linux file name may be any bytes) is written with U+FFFD. Absent if encoding fails.
std::optional<std::string> encodeCompact(const nlohmann::json& value);
std::optional<std::string> encodePretty(const nlohmann::json& value);

// "2026-01-05T09:00:00Z": UTC, whole seconds (the fraction dropped).
std::string iso8601(Date date);
// Bytes in GiB rounded to the nearest whole number, halves up.
std::int64_t memoryGigabytes(std::uint64_t bytes);
// "nominal", "fair", "serious", "critical" for 0 to 3; "unknown" for anything else.
std::string thermalStateName(int state);

} // namespace qc
