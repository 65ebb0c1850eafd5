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
    struct Member {
        std::string key;       // decoded
        std::string keyText;   // as written: quotes and escapes included
        std::string valueText; // as written: any JSON value
    };

    // Nullopt when the text is not valid JSON or not an object. A key given twice keeps its last value.
    static std::optional<DefaultsDocument> parse(std::string_view text);

    // The stored text of a key's value; null when absent.
    const std::string* find(const std::string& key) const;
    void set(const std::string& key, std::string valueText);
    void remove(const std::string& key);
    std::size_t size() const { return index_.size(); }

    // The members in file order.
    template <class F> void forEachMember(F&& visit) const {
        for (const auto& m : members_)
            if (!m.keyText.empty()) visit(m);
    }

    // The file's text: one member a line, each value as stored.
    std::string serialize() const;

private:
    void compactIfSparse();

    std::vector<Member> members_; // a removed member keeps its slot with an empty keyText
    std::unordered_map<std::string, std::size_t> index_;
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
