/*
 * Converts JSON values to text or bytes for the store and reads them back, with typed access to
 * single fields. Unreadable input and unsuitable fields come back as an empty optional, so callers
 * need no exception handling.
 */
#include "core/Json.h"

namespace qc::json {

std::string encode(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Bytes encodeBytes(const nlohmann::ordered_json& value) {
    return toBytes(encode(value));
}

std::optional<nlohmann::json> parse(const Bytes& bytes) {
    auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::optional<std::string> stringField(const nlohmann::json& object, const char* key) {
    // On a value that is not an object, find returns end(), so the result is absent here too.
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> boolField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<double> numberField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    // Integers pass as well: a stored 5 is read as 5.0.
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

} // namespace qc::json
