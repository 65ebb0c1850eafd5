#pragma once

#include "platform/Defaults.h"

#include <optional>
#include <string>

namespace qc::scenario {

// Strict readers for words of a timeline line; absent when the word is not of the kind.
std::optional<bool> parseBool(const std::string& word); // true/false, on/off, yes/no
std::optional<double> parseNumber(const std::string& word);
std::optional<std::int64_t> parseInteger(const std::string& word);

// A stored value as a timeline writes it: true, 15, 2.5, "text", data(<utf-8 text>).
std::string describe(const DefaultsValue& value);

std::string quoted(const std::string& text);
std::string expectedSaw(const std::string& expected, const std::string& saw);

} // namespace qc::scenario
