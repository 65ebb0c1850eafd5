/*
 * Turns words of a timeline into typed values, and typed values into the text a failure shows. A
 * reader takes the whole word or returns an absent value. parseTyped picks a reader by type name
 * to make a stored value, and describe goes the other way. No state is kept between calls.
 */
#include "scenario/ScenarioValues.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

namespace qc::scenario {

std::optional<bool> parseBool(const std::string& word) {
    if (word == "true" || word == "on" || word == "yes") return true;
    if (word == "false" || word == "off" || word == "no") return false;
    return std::nullopt;
}

// strtod stops at the first character it cannot use, so the end check turns down 15s. It does
// accept inf and nan, so a caller that needs a finite number must check for that.
std::optional<double> parseNumber(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size()) return std::nullopt;
    return v;
}

// from_chars takes no leading space or plus sign: -5 is read, while +5, 2.5 and a number too large
// for 64 bits are absent.
std::optional<std::int64_t> parseInteger(const std::string& word) {
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || ptr != word.data() + word.size()) return std::nullopt;
    return v;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string describe(const DefaultsValue& value) {
    struct Visitor {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            std::ostringstream out;
            // The stream keeps six significant digits by default, so 1234567 shows as 1.23457e+06.
            out << d;
            return out.str();
        }
        std::string operator()(const std::string& s) const { return quoted(s); }
        std::string operator()(const Bytes& b) const {
            return "data(" + std::string(b.begin(), b.end()) + ")";
        }
    };
    return std::visit(Visitor{}, value);
}

std::string expectedSaw(const std::string& expected, const std::string& saw) {
    return "expected " + expected + ", saw " + saw;
}

std::optional<DefaultsValue> parseTyped(const std::string& type, const std::string& word,
                                        std::string& error) {
    if (type == "bool") {
        if (auto v = parseBool(word)) return *v;
    } else if (type == "int") {
        if (auto v = parseInteger(word)) return *v;
    } else if (type == "double") {
        if (auto v = parseNumber(word)) return *v;
    } else if (type == "string") {
        return word;
    } else if (type == "data") {
        return toBytes(word);
    } else {
        error = "unknown type " + type + " (bool, int, double, string, data)";
        return std::nullopt;
    }
    // Reached when a known type's reader turned the word down: int with 2.5 gives "not a int:
    // 2.5".
    error = "not a " + type + ": " + word;
    return std::nullopt;
}

} // namespace qc::scenario
