#pragma once

#include "core/PrivacySession.h"
#include "core/Records.h"
#include "platform/Defaults.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// The stored JSON forms of the core's records. Only the files that read or write the store include
// this header, so the JSON library stays out of the headers most of the code sees.
namespace qc::json {

// Compact UTF-8 JSON with keys in insertion order. Text that is not valid UTF-8 (application names,
// calendar titles) is written with U+FFFD in place of the invalid bytes, never raw; control characters,
// quotes and backslashes are escaped.
std::string encode(const nlohmann::ordered_json& value);
Bytes encodeBytes(const nlohmann::ordered_json& value);

// Parses without throwing; absent on any syntax error.
std::optional<nlohmann::json> parse(const Bytes& bytes);

// Strict field readers: absent when the key is missing, null or of another type.
std::optional<std::string> stringField(const nlohmann::json& object, const char* key);
std::optional<bool> boolField(const nlohmann::json& object, const char* key);
std::optional<double> numberField(const nlohmann::json& object, const char* key);

// A JSON array of records, each read by fromJson; absent when the bytes are not a JSON array or any
// element is unreadable (one bad element makes the whole list unreadable).
template <class Record>
std::optional<std::vector<Record>> decodeList(const Bytes& bytes,
                                              std::optional<Record> (*fromJson)(const nlohmann::json&)) {
    auto parsed = parse(bytes);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    std::vector<Record> out;
    out.reserve(parsed->size());
    for (const auto& element : *parsed) {
        auto record = fromJson(element);
        if (!record) return std::nullopt;
        out.push_back(std::move(*record));
    }
    return out;
}

} // namespace qc::json

namespace qc {

// JSON forms of the three stored application records. Readers are strict: a missing required key, a
// null or a value of the wrong type makes the element (and so the whole list) unreadable.
nlohmann::ordered_json toJson(const AppBlurRule& rule);
nlohmann::ordered_json toJson(const CustomMeetingApp& app);
nlohmann::ordered_json toJson(const IgnoredApp& app);
std::optional<AppBlurRule> appBlurRuleFromJson(const nlohmann::json& object);
std::optional<CustomMeetingApp> customMeetingAppFromJson(const nlohmann::json& object);
std::optional<IgnoredApp> ignoredAppFromJson(const nlohmann::json& object);

// A session's stored form: "start", "end" (left out while open) in seconds since 2001, "label",
// "source". Absent when a date is not finite (no JSON number can hold it).
std::optional<nlohmann::ordered_json> toJson(const PrivacySession& session);
std::optional<PrivacySession> privacySessionFromJson(const nlohmann::json& object);

} // namespace qc
