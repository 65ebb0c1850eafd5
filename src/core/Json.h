#pragma once

#include "platform/Defaults.h"

#include <nlohmann/json.hpp>
#include <optional>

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

} // namespace qc::json
