#pragma once

#include "platform/Defaults.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qc {

// The text of a defaults file: one JSON object whose members are kept as the text they were read as.
// A value this program does not write (another shape, another tool's key) therefore goes back to the
// file byte for byte, and a write re-encodes only the keys it changes. Copying, merging and writing
// are linear in the number of keys.
class DefaultsDocument {
public:
    DefaultsDocument() = default;
    DefaultsDocument(const DefaultsDocument& other);
    DefaultsDocument& operator=(const DefaultsDocument& other);
    DefaultsDocument(DefaultsDocument&&) noexcept = default;
    DefaultsDocument& operator=(DefaultsDocument&&) noexcept = default;

    // Nullopt when the text is not valid JSON or not an object. A key given twice keeps its last value.
    static std::optional<DefaultsDocument> parse(std::string_view text);

    // The stored text of a key's value; null when absent.
    const std::string* find(const std::string& key) const;
    void set(const std::string& key, std::string valueText);
    void remove(const std::string& key);
    std::size_t size() const { return slots_.size(); }

    // visit(key, valueText) for each member, in file order.
    template <class F> void forEachMember(F&& visit) const {
        for (const auto* node : order_)
            if (node) visit(node->first, node->second.valueText);
    }

    // The file's text: one member a line, each value as stored.
    std::string serialize() const;

private:
    struct Slot {
        std::string keyText; // as written, quotes included; empty when it is the key in plain quotes
        std::string valueText;
        std::size_t order = 0;
    };
    using Node = std::pair<const std::string, Slot>;

    void append(std::string key, std::string keyText, std::string valueText);
    void compactIfSparse();

    // The map owns each key once; order_ keeps the file's order (a removed member leaves a null).
    std::unordered_map<std::string, Slot> slots_;
    std::vector<const Node*> order_;
};

// The text a value is stored as. Booleans, integers, finite doubles and texts are JSON values of those
// types; a non-finite double is {"double": "inf" | "-inf" | "nan"}; data is {"data": <bytes>} when the
// bytes are themselves a compact JSON array or object, else {"data": "<base64>"}.
std::string encodeDefaultsValue(const DefaultsValue& value);
// The value a stored text reads as; nullopt for a shape this program does not write.
std::optional<DefaultsValue> decodeDefaultsValue(std::string_view text);

std::string base64Encode(const Bytes& bytes);
std::optional<Bytes> base64Decode(const std::string& text);

} // namespace qc
