#pragma once

#include "platform/Defaults.h"

#include <optional>
#include <string>

namespace qc::scenario {

// The longest step a timeline's clock takes in one line. Every timer on the way fires (the detector's
// pass each second, the masking pass five times a second), so a longer step would run for hours; the
// wall clock moves further with `clock shift`.
constexpr double kMaxAdvanceSeconds = 86400;

// Strict readers for words of a timeline line; absent when the word is not of the kind.
std::optional<bool> parseBool(const std::string& word); // true/false, on/off, yes/no
std::optional<double> parseNumber(const std::string& word);
std::optional<std::int64_t> parseInteger(const std::string& word);

// A stored value as a timeline writes it: true, 15, 2.5, "text", data(<utf-8 text>).
std::string describe(const DefaultsValue& value);

// A stored value of a type named as a timeline names it: bool, int, double, string, data. Absent with a
// message in error when the type is unknown or the word is not of it.
std::optional<DefaultsValue> parseTyped(const std::string& type, const std::string& word, std::string& error);

inline const char* onOff(bool b) {
    return b ? "on" : "off";
}

std::string quoted(const std::string& text);
std::string expectedSaw(const std::string& expected, const std::string& saw);

} // namespace qc::scenario
