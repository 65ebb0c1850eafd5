/*
 * Narrows the variant that value() returns to one type: a missing key and a value of another type
 * both end as nullopt, so callers cannot tell them apart. The text and byte conversions copy byte
 * for byte, checking no encoding.
 */
#include "platform/Defaults.h"

namespace qc {

namespace {
template <class T> std::optional<T> typed(const std::optional<DefaultsValue>& v) {
    if (v && std::holds_alternative<T>(*v)) return std::get<T>(*v);
    return std::nullopt;
}
} // namespace

std::optional<bool> Defaults::boolValue(const std::string& key) const {
    return typed<bool>(value(key));
}
std::optional<std::int64_t> Defaults::intValue(const std::string& key) const {
    return typed<std::int64_t>(value(key));
}
std::optional<double> Defaults::doubleValue(const std::string& key) const {
    auto v = value(key);
    // Must precede typed<double>, which would reject an integer: a stored 3 reads as 3.0. Beyond
    // 2^53 the result may be rounded.
    if (v && std::holds_alternative<std::int64_t>(*v)) return static_cast<double>(std::get<std::int64_t>(*v));
    return typed<double>(v);
}
std::optional<std::string> Defaults::stringValue(const std::string& key) const {
    return typed<std::string>(value(key));
}
std::optional<Bytes> Defaults::dataValue(const std::string& key) const {
    return typed<Bytes>(value(key));
}

Bytes toBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}
std::string toString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace qc
