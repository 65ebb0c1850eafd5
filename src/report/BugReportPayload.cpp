/*
 * Turns a frozen report form into the document that is sent, and that document into JSON text.
 * makePayload gathers the values, toJson maps them to keys, and the encode functions write the
 * text. What is left out is decided in makePayload, by leaving an optional unset; toJson then
 * skips the key. The small formatters at the end give makePayload its time, memory and thermal
 * values.
 */
#include "report/BugReportPayload.h"

#include "report/SystemProfile.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace qc {

namespace {

std::optional<std::string> encode(const nlohmann::json& value, int indent) {
    try {
        // An indent of -1 puts everything on one line, 2 gives each member its own line. The false
        // keeps non-ASCII letters as UTF-8 instead of escaping them.
        return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

nlohmann::json BugReportPayload::toJson() const {
    nlohmann::json doc = nlohmann::json::object();
    doc["app"] = app;
    doc["reportId"] = reportId;
    doc["createdAt"] = createdAt;
    doc["kind"] = kind;
    doc["description"] = description;
    if (email) doc["email"] = *email;
    doc["appVersion"] = appVersion;
    doc["appBuild"] = appBuild;
    doc["osVersion"] = osVersion;
    doc["consentLevel"] = consentLevel;
    if (diagnostics) {
        // A braced list of pairs that each begin with a string becomes a JSON object, not an
        // array. The entries of the attachment list below rely on this too.
        doc["diagnostics"] = {
            {"deviceModel", diagnostics->deviceModel},
            {"architecture", diagnostics->architecture},
            {"cpuCores", diagnostics->cpuCores},
            {"memoryGB", diagnostics->memoryGB},
            {"locale", diagnostics->locale},
            {"timeZone", diagnostics->timeZone},
            {"thermalState", diagnostics->thermalState},
        };
    }
    if (attachments) {
        auto list = nlohmann::json::array();
        for (const auto& a : *attachments)
            list.push_back({{"pathname", a.pathname}, {"filename", a.filename}, {"size", a.size}});
        doc["attachments"] = std::move(list);
    }
    return doc;
}

BugReportPayload makePayload(const ReportSnapshot& snapshot, const std::string& reportId,
                             const std::vector<AttachmentRef>& attachments, const Environment& environment,
                             Date now) {
    SystemProfile profile(environment);
    BugReportPayload p;
    // These values are asked for only when the form includes diagnostics. Otherwise p.diagnostics
    // stays unset and consentLevel below becomes "basic".
    if (snapshot.includeDiagnostics) {
        BugReportPayload::Diagnostics d;
        d.deviceModel = profile.sysctlString("hw.model");
        d.architecture = std::string(SystemProfile::buildArchitecture());
        d.cpuCores = environment.processorCount();
        d.memoryGB = memoryGigabytes(environment.physicalMemoryBytes());
        d.locale = environment.localeIdentifier();
        d.timeZone = environment.timeZoneIdentifier();
        d.thermalState = thermalStateName(environment.thermalState());
        p.diagnostics = std::move(d);
    }
    p.reportId = reportId;
    p.createdAt = iso8601(now);
    if (!snapshot.email.empty()) p.email = snapshot.email;
    p.appVersion = profile.appVersion();
    p.appBuild = profile.appBuild();
    p.osVersion = profile.osVersion();
    if (!attachments.empty()) p.attachments = attachments;
    p.kind = std::string(rawValue(snapshot.kind));
    p.description = snapshot.description;
    p.consentLevel = snapshot.includeDiagnostics ? "diagnostics" : "basic";
    return p;
}

std::optional<std::string> encodeCompact(const nlohmann::json& value) {
    return encode(value, -1);
}

std::optional<std::string> encodePretty(const nlohmann::json& value) {
    return encode(value, 2);
}

std::string iso8601(Date date) {
    using namespace std::chrono;
    // floor drops the fraction towards the past, also before 1970: -0.5 becomes -1, which is
    // written as 1969-12-31T23:59:59Z.
    double seconds = std::floor(date.secondsSince1970());
    // Outside what a four-digit year can show; a clock this far off is a broken clock.
    if (!std::isfinite(seconds) || seconds < -62135596800.0 || seconds > 253402300799.0) seconds = 0;
    // The cast needs the check above: converting NaN, an infinity or a value too large for the
    // integer type would be undefined.
    sys_seconds moment{std::chrono::seconds(static_cast<std::int64_t>(seconds))};
    // Rounding down to the day keeps the remainder between 0 and 86399 seconds, even for negative
    // times: second -1 is day -1 at 23:59:59.
    auto day = floor<days>(moment);
    year_month_day ymd{day};
    hh_mm_ss time{moment - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::int64_t memoryGigabytes(std::uint64_t bytes) {
    // For 1610612736 bytes (1.5 GiB) the quotient is 1 and the remainder is exactly half a GiB, so
    // the result is 2.
    constexpr std::uint64_t gib = 1ULL << 30;
    // (bytes + 2^29) / 2^30 without the overflow near the top of the range.
    return static_cast<std::int64_t>(bytes / gib + ((bytes % gib) >= gib / 2 ? 1 : 0));
}

std::string thermalStateName(int state) {
    switch (state) {
    case 0:
        return "nominal";
    case 1:
        return "fair";
    case 2:
        return "serious";
    case 3:
        return "critical";
    default:
        return "unknown";
    }
}

} // namespace qc
