#pragma once

#include "platform/Defaults.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

// One change to a document: a key's new value text, or its removal.
struct DefaultsEdit {
    std::string_view key;
    std::optional<std::string> valueText; // nullopt: the key is removed
};

// The text of a defaults file: one JSON object whose members are kept as the text they were read as.
// A value this program does not write (another shape, another tool's key) therefore goes back to the
// file byte for byte, and a write re-encodes only the keys it changes.
//
// A document is immutable and holds its whole text in one shared string, its members as offsets into
// it, and an index from key to member that documents edited from it share while no key comes or goes.
// So copying one is cheap, and an edit costs one copy of the text (a block for each run of unchanged
// members, once the text is laid out as this program writes it), one pass over a flat array of offsets
// and the changed values: no allocation for each member, whatever the store holds.
class DefaultsDocument {
public:
    DefaultsDocument(); // no members

    // Nullopt when the text is not valid JSON or not an object. A key given twice keeps its last value
    // at its first place.
    static std::optional<DefaultsDocument> parse(std::string text);
    // The same on a shared text, which stays the caller's to keep when it does not parse.
    static std::optional<DefaultsDocument> parse(std::shared_ptr<const std::string> text);

    // The stored text of a key's value, a view into this document; nullopt when absent.
    std::optional<std::string_view> find(std::string_view key) const;
    std::size_t size() const { return members_.size(); }

    // visit(key, valueText) for each member, in file order.
    template <class F> void forEachMember(F&& visit) const {
        for (const auto& m : members_)
            visit(keyOf(m), std::string_view(*text_).substr(m.valueStart, m.valueLength));
    }

    // This document with the edits made (a key given more than once takes its last edit): a member
    // changed or kept stays in its place, a new one goes at the end in the order given. Its text is
    // the file's as written: one member a line, each value as stored. Nullopt when that text would
    // be 4 GB or more.
    std::optional<DefaultsDocument> edited(const std::vector<DefaultsEdit>& edits) const;

    // The text the document was read from, or, for one that edited() made, the text to write.
    const std::string& text() const { return *text_; }

private:
    static constexpr std::uint32_t kPlainKey = UINT32_MAX;

    struct Member {
        std::uint32_t keyStart = 0; // the key as written, quotes included
        std::uint32_t keyLength = 0;
        std::uint32_t valueStart = 0;
        std::uint32_t valueLength = 0;
        std::uint32_t hash = 0;            // of the key as read
        std::uint32_t escaped = kPlainKey; // the key as read, in Index::escapedKeys, when it is not
                                           // simply the text between the quotes
    };

    // Open addressing with linear probing: each slot holds a member's position + 1, 0 when empty.
    struct Index {
        std::vector<std::uint32_t> slots; // a power of two in size, at most half full
        std::vector<std::string> escapedKeys;
    };

    std::string_view keyOf(const Member& m) const {
        if (m.escaped != kPlainKey) return index_->escapedKeys[m.escaped];
        return std::string_view(*text_).substr(m.keyStart + 1, m.keyLength - 2);
    }
    std::optional<std::uint32_t> memberOf(std::string_view key, std::uint32_t hash) const;
    static std::uint32_t hashOf(std::string_view key);
    static void insert(Index& index, const std::vector<Member>& members, std::uint32_t position);
    static std::shared_ptr<Index> indexOf(const std::vector<Member>& members,
                                          std::vector<std::string> escapedKeys);

    std::shared_ptr<const std::string> text_;
    std::vector<Member> members_;
    std::shared_ptr<const Index> index_; // null while there are no members
    // The members are separated in text_ as they are when written (key ": " value ",\n  " key ...), so
    // a run of them can be copied from it in one block.
    bool canonical_ = true;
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
