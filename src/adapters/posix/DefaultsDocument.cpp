#include "adapters/posix/DefaultsDocument.h"

#include "adapters/posix/JsonValidator.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace qc {

namespace {

using Json = nlohmann::json;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The scanner below walks text that nlohmann has already accepted as JSON, to find where each member
// of an object starts and ends; it never recurses, and any surprise makes it give up rather than read
// past the end.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// From an opening quote to just past the closing one.
std::optional<std::size_t> skipString(std::string_view text, std::size_t i) {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::nullopt;
}

std::optional<std::size_t> skipValue(std::string_view text, std::size_t i) {
    if (i >= text.size()) return std::nullopt;
    char first = text[i];
    if (first == '"') return skipString(text, i);
    if (first == '{' || first == '[') {
        std::size_t depth = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '"') {
                auto end = skipString(text, i);
                if (!end) return std::nullopt;
                i = *end;
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
            ++i;
        }
        return std::nullopt;
    }
    std::size_t start = i;
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']')
        ++i;
    if (i == start) return std::nullopt;
    return i;
}

struct RawMember {
    std::string_view keyText;
    std::string_view valueText;
};

// The members of the object that is the whole of `text` (a UTF-8 byte order mark and white space
// around it allowed, as nlohmann allows them).
std::optional<std::vector<RawMember>> splitObject(std::string_view text) {
    std::size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    i = skipSpace(text, i);
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    i = skipSpace(text, i + 1);
    std::vector<RawMember> members;
    if (i < text.size() && text[i] == '}') {
        i = skipSpace(text, i + 1);
        if (i != text.size()) return std::nullopt;
        return members;
    }
    for (;;) {
        if (i >= text.size() || text[i] != '"') return std::nullopt;
        auto keyEnd = skipString(text, i);
        if (!keyEnd) return std::nullopt;
        std::string_view key = text.substr(i, *keyEnd - i);
        i = skipSpace(text, *keyEnd);
        if (i >= text.size() || text[i] != ':') return std::nullopt;
        i = skipSpace(text, i + 1);
        auto valueEnd = skipValue(text, i);
        if (!valueEnd) return std::nullopt;
        members.push_back({key, text.substr(i, *valueEnd - i)});
        i = skipSpace(text, *valueEnd);
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '}') break;
        if (text[i] != ',') return std::nullopt;
        i = skipSpace(text, i + 1);
    }
    i = skipSpace(text, i + 1);
    if (i != text.size()) return std::nullopt;
    return members;
}

// The text of a JSON string token, unescaped.
std::optional<std::string> unquote(std::string_view token) {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
    std::string_view inner = token.substr(1, token.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return std::string(inner);
    auto parsed = Json::parse(token, nullptr, false);
    if (!parsed.is_string()) return std::nullopt;
    return parsed.get<std::string>();
}

std::string quote(const std::string& text) {
    // Text that is not UTF-8 is written with replacement characters: JSON cannot hold it as it is.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Bytes that are themselves a JSON array or object, from their first byte to their last, can stand in
// the file as they are: the scanner gives back exactly those bytes.
bool isJsonContainer(const Bytes& bytes) {
    if (bytes.size() < 2) return false;
    char first = static_cast<char>(bytes.front());
    char last = static_cast<char>(bytes.back());
    if (!((first == '[' && last == ']') || (first == '{' && last == '}'))) return false;
    return isValidJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<DefaultsValue> decodeNumber(std::string_view text) {
    auto parsed = Json::parse(text, nullptr, false);
    if (parsed.is_number_unsigned()) {
        auto n = parsed.get<std::uint64_t>();
        // Beyond the signed 64-bit range: the double nearest to it, not a wrapped negative number.
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<double>(n);
        return static_cast<std::int64_t>(n);
    }
    if (parsed.is_number_integer()) return parsed.get<std::int64_t>();
    if (parsed.is_number_float()) return parsed.get<double>();
    return std::nullopt;
}

std::optional<DefaultsValue> decodeTagged(std::string_view text) {
    auto members = splitObject(text);
    if (!members || members->size() != 1) return std::nullopt;
    auto tag = unquote(members->front().keyText);
    std::string_view inner = members->front().valueText;
    if (!tag || inner.empty()) return std::nullopt;
    if (*tag == "data") {
        if (inner.front() == '[' || inner.front() == '{') return Bytes(inner.begin(), inner.end());
        if (inner.front() != '"') return std::nullopt;
        auto encoded = unquote(inner);
        if (!encoded) return std::nullopt;
        if (auto bytes = base64Decode(*encoded)) return std::move(*bytes);
        return std::nullopt;
    }
    if (*tag == "double") {
        auto name = unquote(inner);
        if (!name) return std::nullopt;
        if (*name == "inf") return std::numeric_limits<double>::infinity();
        if (*name == "-inf") return -std::numeric_limits<double>::infinity();
        if (*name == "nan") return std::numeric_limits<double>::quiet_NaN();
    }
    return std::nullopt;
}

} // namespace

DefaultsDocument::DefaultsDocument(const DefaultsDocument& other) : slots_(other.slots_) {
    // The copy's nodes are its own: its order is rebuilt from the positions they carry.
    order_.assign(other.order_.size(), nullptr);
    for (const auto& node : slots_)
        order_[node.second.order] = &node;
}

DefaultsDocument& DefaultsDocument::operator=(const DefaultsDocument& other) {
    if (this != &other) *this = DefaultsDocument(other);
    return *this;
}

std::optional<DefaultsDocument> DefaultsDocument::parse(std::string_view text) {
    if (!Json::accept(text)) return std::nullopt;
    auto members = splitObject(text);
    if (!members) return std::nullopt;
    DefaultsDocument doc;
    doc.slots_.reserve(members->size());
    doc.order_.reserve(members->size());
    for (const auto& raw : *members) {
        auto key = unquote(raw.keyText);
        if (!key) return std::nullopt;
        bool plain = raw.keyText.find('\\') == std::string_view::npos;
        doc.append(std::move(*key), plain ? std::string() : std::string(raw.keyText),
                   std::string(raw.valueText));
    }
    return doc;
}

void DefaultsDocument::append(std::string key, std::string keyText, std::string valueText) {
    auto [it, inserted] = slots_.try_emplace(std::move(key));
    it->second.valueText = std::move(valueText);
    if (!inserted) return;
    it->second.keyText = std::move(keyText);
    it->second.order = order_.size();
    order_.push_back(&*it);
}

const std::string* DefaultsDocument::find(const std::string& key) const {
    auto it = slots_.find(key);
    return it == slots_.end() ? nullptr : &it->second.valueText;
}

void DefaultsDocument::set(const std::string& key, std::string valueText) {
    if (auto it = slots_.find(key); it != slots_.end()) {
        it->second.valueText = std::move(valueText);
        return;
    }
    std::string keyText = quote(key);
    bool plain = keyText.size() == key.size() + 2 && keyText.compare(1, key.size(), key) == 0;
    append(key, plain ? std::string() : std::move(keyText), std::move(valueText));
}

void DefaultsDocument::remove(const std::string& key) {
    auto it = slots_.find(key);
    if (it == slots_.end()) return;
    order_[it->second.order] = nullptr;
    slots_.erase(it);
    compactIfSparse();
}

void DefaultsDocument::compactIfSparse() {
    if (order_.size() < 16 || slots_.size() * 2 > order_.size()) return;
    std::size_t live = 0;
    for (const auto* node : order_) {
        if (!node) continue;
        slots_[node->first].order = live;
        order_[live++] = node;
    }
    order_.resize(live);
}

std::string DefaultsDocument::serialize() const {
    std::size_t total = 4;
    for (const auto& node : slots_)
        total += node.first.size() + node.second.keyText.size() + node.second.valueText.size() + 8;
    std::string out;
    out.reserve(total);
    out += '{';
    bool first = true;
    for (const auto* node : order_) {
        if (!node) continue;
        out += first ? "\n  " : ",\n  ";
        first = false;
        if (node->second.keyText.empty()) {
            out += '"';
            out += node->first;
            out += '"';
        } else {
            out += node->second.keyText;
        }
        out += ": ";
        out += node->second.valueText;
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

std::string encodeDefaultsValue(const DefaultsValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) {
        if (std::isnan(*d)) return R"({"double": "nan"})";
        if (std::isinf(*d)) return *d > 0 ? R"({"double": "inf"})" : R"({"double": "-inf"})";
        // nlohmann writes the shortest text that reads back as the same double, with ".0" on a whole
        // number so that it reads back as a double and not an integer.
        return Json(*d).dump();
    }
    if (const auto* s = std::get_if<std::string>(&value)) return quote(*s);
    const auto& bytes = std::get<Bytes>(value);
    if (isJsonContainer(bytes)) {
        std::string out = R"({"data": )";
        out.append(bytes.begin(), bytes.end());
        out += '}';
        return out;
    }
    return R"({"data": ")" + base64Encode(bytes) + "\"}";
}

std::optional<DefaultsValue> decodeDefaultsValue(std::string_view text) {
    if (text.empty()) return std::nullopt;
    switch (text.front()) {
    case 't':
        return text == "true" ? std::optional<DefaultsValue>(true) : std::nullopt;
    case 'f':
        return text == "false" ? std::optional<DefaultsValue>(false) : std::nullopt;
    case '"':
        if (auto s = unquote(text)) return std::move(*s);
        return std::nullopt;
    case '{':
        return decodeTagged(text);
    default:
        if (text.front() == '-' || (text.front() >= '0' && text.front() <= '9')) return decodeNumber(text);
        return std::nullopt;
    }
}

std::string base64Encode(const Bytes& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += kAlphabet[(n >> s) & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned n = unsigned{bytes[i]} << 16;
        if (rest == 2) n |= unsigned{bytes[i + 1]} << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            ++padding;
            v = 0;
        } else
            return std::nullopt;
        if (padding && c != '=') return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    if (padding > 2) return std::nullopt;
    out.resize(out.size() - padding);
    return out;
}

} // namespace qc
