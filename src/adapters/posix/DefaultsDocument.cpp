/*
 * Holds a JSON object as one shared text plus a list of members that are offsets into it, so a
 * lookup returns a slice of the text without decoding it. parse() validates the text, splits it
 * into members and builds a hash index from key to member position. edited() leaves its document
 * alone and writes a new one, copying unchanged stretches and sharing or extending the index where
 * it can. Values pass through separate functions, which turn a typed value into JSON text and back
 * and wrap what JSON has no form for in an object with one member.
 */
#include "adapters/posix/DefaultsDocument.h"

#include "adapters/posix/JsonValidator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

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

// Returns the place just past the value that starts at i, which must not be white space. Strings
// and containers end at their own closing character, while numbers and words run up to a space,
// comma or closing bracket.
std::optional<std::size_t> skipValue(std::string_view text, std::size_t i) {
    if (i >= text.size()) return std::nullopt;
    char first = text[i];
    if (first == '"') return skipString(text, i);
    if (first == '{' || first == '[') {
        // A counter replaces recursion, so deep nesting costs no stack. The opening bracket itself
        // raises it to 1 before anything can lower it. Both kinds of bracket share the counter,
        // which is enough because validation has already matched them.
        std::size_t depth = 0;
        while (i < text.size()) {
            char c = text[i];
            // Strings are jumped over whole: the bracket in ["]"] must not count as the end.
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

// Both views point into the scanned text and live no longer than it does. The key still has its
// quotes and escapes.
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
        // A key is required here on each round, so a comma with no member after it is refused.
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
    // Without a backslash the characters are the string already, and the JSON parser is spared for
    // the common case.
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
    // White space around the container disqualifies it: for " [1]" the scanner would give back
    // "[1]" and lose the space, so such bytes are written as base64.
    if (!((first == '[' && last == ']') || (first == '{' && last == '}'))) return false;
    return isValidJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The form of the number picks the type: 5 and -5 become integers, 5.0 a double, and
// 9223372036854775808, one past the largest signed value, a double too.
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

// Reads the wrapped values: {"data": "TQ=="} is base64, {"data": [1]} is the bytes of [1] as they
// stand, and {"double": "inf"} is a number JSON cannot write. An object with another tag, or with
// more or fewer members than one, gives nothing.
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

namespace {

constexpr std::size_t kMaxTextBytes = UINT32_MAX; // members are offsets of 32 bits into the text

// Room for n members in an index at most half full.
std::size_t capacityFor(std::size_t n) {
    // The capacity stays a power of two so that a mask can stand in for a modulo: 4 members get 8
    // slots, 5 get 16.
    std::size_t capacity = 8;
    while (capacity < 2 * n)
        capacity *= 2;
    return capacity;
}

// A key that JSON holds as it is between two quotes: nothing to escape, nothing to replace.
bool isPlainKey(std::string_view key) {
    for (char c : key) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') return false;
    }
    return true;
}

// The cast does not check its argument; parse() and edited() compare sizes with kMaxTextBytes
// before they make offsets.
std::uint32_t offset(std::size_t n) {
    return static_cast<std::uint32_t>(n);
}

} // namespace

DefaultsDocument::DefaultsDocument() {
    // Empty documents share this one text. No index is built for them here, and memberOf() takes a
    // missing index to mean that no key is present.
    static const auto empty = std::make_shared<const std::string>("{}\n");
    text_ = empty;
}

std::uint32_t DefaultsDocument::hashOf(std::string_view key) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
}

// Linear probing from the hash's own slot, wrapping at the end of the table. A slot holds the
// position plus one, which leaves 0 to mean free. Duplicates are not looked for, so the caller
// must know that the key is new, and the member must already be in the list because its hash is
// read from there.
void DefaultsDocument::insert(Index& index, const std::vector<Member>& members, std::uint32_t position) {
    const std::size_t mask = index.slots.size() - 1;
    std::size_t i = members[position].hash & mask;
    while (index.slots[i] != 0)
        i = (i + 1) & mask;
    index.slots[i] = position + 1;
}

std::shared_ptr<DefaultsDocument::Index> DefaultsDocument::indexOf(const std::vector<Member>& members,
                                                                   std::vector<std::string> escapedKeys) {
    auto index = std::make_shared<Index>();
    index->slots.assign(capacityFor(members.size()), 0);
    index->escapedKeys = std::move(escapedKeys);
    for (std::size_t i = 0; i < members.size(); ++i)
        insert(*index, members, offset(i));
    return index;
}

std::optional<std::uint32_t> DefaultsDocument::memberOf(std::string_view key, std::uint32_t hash) const {
    if (!index_) return std::nullopt;
    const auto& slots = index_->slots;
    const std::size_t mask = slots.size() - 1;
    // The loop has no bound of its own: it ends at a free slot, and there is one because the table
    // is at most half full.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint32_t slot = slots[i];
        if (slot == 0) return std::nullopt;
        const Member& m = members_[slot - 1];
        // Comparing hashes first avoids most reads of the text; the key decides, since different
        // keys can share a hash.
        if (m.hash == hash && keyOf(m) == key) return slot - 1;
    }
}

std::optional<DefaultsDocument> DefaultsDocument::parse(std::string text) {
    return parse(std::make_shared<const std::string>(std::move(text)));
}

std::optional<DefaultsDocument> DefaultsDocument::parse(std::shared_ptr<const std::string> text) {
    if (!text || text->size() >= kMaxTextBytes) return std::nullopt;
    DefaultsDocument doc;
    doc.text_ = std::move(text);
    const std::string_view view(*doc.text_);
    // A byte order mark is allowed before the object, as the JSON library allows it.
    const bool bom = view.substr(0, 3) == "\xEF\xBB\xBF";
    if (!isValidJson(bom ? view.substr(3) : view)) return std::nullopt;
    auto raw = splitObject(view);
    if (!raw) return std::nullopt;

    // The index is attached to the document before it is filled, so that memberOf() can find
    // duplicates among the members read so far.
    auto index = std::make_shared<Index>();
    index->slots.assign(capacityFor(raw->size()), 0);
    doc.index_ = index;
    doc.members_.reserve(raw->size());
    bool canonical = true;
    std::size_t previousEnd = 0;
    for (const auto& member : *raw) {
        Member m;
        m.keyStart = offset(member.keyText.data() - view.data());
        m.keyLength = offset(member.keyText.size());
        m.valueStart = offset(member.valueText.data() - view.data());
        m.valueLength = offset(member.valueText.size());
        const std::size_t keyEnd = m.keyStart + m.keyLength;
        // Canonical means the layout edited() writes between members. In {, newline, two spaces,
        // "a": 1 the key starts at 4 and ends at 7, the value sits at 9 and ends at 10, so the
        // next key must start at 14. What precedes the first member or follows the last is not
        // checked, because edited() writes those parts itself.
        if (canonical) {
            canonical = m.valueStart == keyEnd + 2 && view.compare(keyEnd, 2, ": ") == 0 &&
                        (previousEnd == 0 ||
                         (m.keyStart == previousEnd + 4 && view.compare(previousEnd, 4, ",\n  ") == 0));
        }
        previousEnd = m.valueStart + m.valueLength;

        std::optional<std::string> unescaped;
        std::string_view key = member.keyText.substr(1, member.keyText.size() - 2);
        // `key` may view `unescaped` from here on, so the hash and the lookup must both be done
        // before that string is moved into the index.
        if (member.keyText.find('\\') != std::string_view::npos) {
            unescaped = unquote(member.keyText);
            if (!unescaped) return std::nullopt;
            key = *unescaped;
        }
        m.hash = hashOf(key);
        if (auto earlier = doc.memberOf(key, m.hash)) {
            // The last value counts, at the key's first place.
            doc.members_[*earlier].valueStart = m.valueStart;
            // In {"a":1,"b":2,"a":3} the member a now points at 3, behind b. Members no longer
            // follow the order of the text, and a block copy would bring the dropped pair back,
            // hence no canonical mark.
            doc.members_[*earlier].valueLength = m.valueLength;
            canonical = false;
            continue;
        }
        if (unescaped) {
            // Members with escapes in their key remember where the readable form is kept, and it
            // must be stored before a later lookup compares against it.
            m.escaped = offset(index->escapedKeys.size());
            index->escapedKeys.push_back(std::move(*unescaped));
        }
        doc.members_.push_back(m);
        insert(*index, doc.members_, offset(doc.members_.size() - 1));
    }
    doc.canonical_ = canonical;
    return doc;
}

// The result is the value's JSON text, not decoded, and views the shared text: it must not outlive
// the last owner of that text.
std::optional<std::string_view> DefaultsDocument::find(std::string_view key) const {
    auto m = memberOf(key, hashOf(key));
    if (!m) return std::nullopt;
    return std::string_view(*text_).substr(members_[*m].valueStart, members_[*m].valueLength);
}

// Sorts the edits into members to replace or remove and keys to add, then writes the new text in
// one pass. An edit without a value is a removal. When several edits name one key, the last one
// counts. Returns nothing when the estimated size reaches the limit of 32-bit offsets.
std::optional<DefaultsDocument> DefaultsDocument::edited(const std::vector<DefaultsEdit>& edits) const {
    // What each edit touches: a member present, or a key to add.
    struct Touch {
        std::uint32_t member;
        std::uint32_t edit;
    };
    struct Addition {
        std::uint32_t edit;
        std::uint32_t hash;
        std::string quotedKey; // empty when the key is plain
    };
    std::vector<Touch> touched;
    std::vector<Addition> added;
    std::unordered_map<std::string_view, std::size_t> addedAt; // only when there is more than one
    for (std::size_t e = 0; e < edits.size(); ++e) {
        const std::uint32_t hash = hashOf(edits[e].key);
        if (auto m = memberOf(edits[e].key, hash)) {
            touched.push_back({*m, offset(e)});
            continue;
        }
        if (!added.empty()) {
            // The map is needed from the second new key on, so the first is entered late, at its
            // index 0. Its keys view the edits, which outlive it.
            if (addedAt.empty()) addedAt.emplace(edits[added[0].edit].key, 0);
            auto [it, fresh] = addedAt.try_emplace(edits[e].key, added.size());
            if (!fresh) {
                // A repeated new key keeps its first place among the additions and takes the later
                // edit. If that one is a removal, the entry is dropped below, so adding and then
                // removing a key leaves no trace.
                added[it->second].edit = offset(e);
                continue;
            }
        }
        added.push_back({offset(e), hash, {}});
    }
    // The last edit of each member, in the members' order.
    std::sort(touched.begin(), touched.end(), [](const Touch& a, const Touch& b) {
        // Later edits sort first within a member, and unique keeps the first of each run: edits 0
        // and 3 of the same member become 3, 0 and leave 3.
        return a.member != b.member ? a.member < b.member : a.edit > b.edit;
    });
    touched.erase(std::unique(touched.begin(), touched.end(),
                              [](const Touch& a, const Touch& b) { return a.member == b.member; }),
                  touched.end());
    // Removing a key that is not there changes nothing.
    added.erase(std::remove_if(added.begin(), added.end(),
                               [&](const Addition& a) { return !edits[a.edit].valueText; }),
                added.end());

    std::size_t removed = 0;
    std::size_t bytes = text_->size() + 8;
    for (const auto& t : touched) {
        const auto& value = edits[t.edit].valueText;
        if (value)
            bytes += value->size() + 8;
        else
            ++removed;
    }
    for (auto& a : added) {
        std::string_view key = edits[a.edit].key;
        // A key such as é is not plain by the quick test, yet quoting leaves it unchanged, so its
        // quoted text is cleared again and it is handled as plain. A key with a quote or a
        // backslash grows when quoted and keeps that text.
        if (!isPlainKey(key)) {
            a.quotedKey = quote(std::string(key));
            if (a.quotedKey.size() == key.size() + 2 && a.quotedKey.compare(1, key.size(), key) == 0)
                a.quotedKey.clear();
        }
        // The 8 bytes cover the separator before the member, at most four, and the two between key
        // and value.
        bytes +=
            (a.quotedKey.empty() ? key.size() + 2 : a.quotedKey.size()) + edits[a.edit].valueText->size() + 8;
    }
    if (bytes >= kMaxTextBytes) return std::nullopt;

    // Positions change only when a key goes; escaped keys are then gathered again for the new index.
    const bool keysChange = removed > 0 || !added.empty();
    std::vector<std::string> escapedKeys;
    auto out = std::make_shared<std::string>();
    std::string& o = *out;
    o.reserve(bytes);
    std::vector<Member> members;
    members.reserve(members_.size() - removed + added.size());
    const std::string_view text(*text_);

    o += '{';
    // Writes one member and records its new offsets. An empty keyText stands for a plain key,
    // which is put between quotes here. The member comes in by value, so its hash is carried over
    // without being computed again.
    auto put = [&](std::string_view keyText, std::string_view keyRead, std::string_view value, Member m) {
        o += members.empty() ? "\n  " : ",\n  ";
        m.keyStart = offset(o.size());
        m.keyLength = offset(keyText.size());
        if (keyText.empty()) {
            m.keyLength = offset(keyRead.size() + 2);
            o += '"';
            o += keyRead;
            o += '"';
        } else {
            o += keyText;
        }
        o += ": ";
        m.valueStart = offset(o.size());
        m.valueLength = offset(value.size());
        o += value;
        // The new index has its own list of escaped keys, so the member is renumbered to its place
        // there. When no key changes, the old index is shared and the old number stays right.
        if (keysChange && m.escaped != kPlainKey) {
            m.escaped = offset(escapedKeys.size());
            escapedKeys.emplace_back(keyRead);
        }
        members.push_back(m);
    };
    auto keyTextOf = [&](const Member& m) { return text.substr(m.keyStart, m.keyLength); };
    auto valueTextOf = [&](const Member& m) { return text.substr(m.valueStart, m.valueLength); };
    // The members [from, to), unchanged: from a canonical text in one block, as the members between
    // them are already separated as they must be.
    auto keep = [&](std::size_t from, std::size_t to) {
        if (from >= to) return;
        if (!canonical_) {
            for (std::size_t i = from; i < to; ++i)
                put(keyTextOf(members_[i]), keyOf(members_[i]), valueTextOf(members_[i]), members_[i]);
            return;
        }
        // The block starts at a key, so the separator in front of it has to be written here; those
        // inside come with the copy.
        o += members.empty() ? "\n  " : ",\n  ";
        const std::size_t start = members_[from].keyStart;
        const std::size_t end = members_[to - 1].valueStart + members_[to - 1].valueLength;
        const std::size_t at = o.size();
        o.append(text, start, end - start);
        // Every offset moves by the same amount (modulo 2^32, as it may move back).
        const auto shift = static_cast<std::uint32_t>(at - start);
        const std::size_t first = members.size();
        members.insert(members.end(), members_.begin() + static_cast<std::ptrdiff_t>(from),
                       members_.begin() + static_cast<std::ptrdiff_t>(to));
        for (std::size_t i = first; i < members.size(); ++i) {
            // A member that moves from 40 back to 30 gets a shift of 2^32 - 10, and the 32-bit sum
            // wraps round to 30.
            members[i].keyStart += shift;
            members[i].valueStart += shift;
        }
        if (!keysChange) return;
        for (std::size_t i = first; i < members.size(); ++i) {
            if (members[i].escaped == kPlainKey) continue;
            escapedKeys.emplace_back(index_->escapedKeys[members[i].escaped]);
            members[i].escaped = offset(escapedKeys.size() - 1);
        }
    };
    std::size_t next = 0;
    // With members 0 to 4, a new value for 1 and a removal of 3, this keeps 0, writes 1, keeps 2,
    // passes over 3, and the call after the loop keeps 4. It relies on the edits being sorted by
    // member.
    for (const auto& t : touched) {
        keep(next, t.member);
        next = t.member + 1;
        const auto& value = edits[t.edit].valueText;
        if (value) put(keyTextOf(members_[t.member]), keyOf(members_[t.member]), *value, members_[t.member]);
    }
    keep(next, members_.size());
    for (const auto& a : added) {
        Member m;
        m.hash = a.hash;
        m.escaped = a.quotedKey.empty() ? kPlainKey : 0; // any index but the plain one: set by put
        // The value can be read without a test, because additions that carried none were erased
        // above.
        put(a.quotedKey, edits[a.edit].key, *edits[a.edit].valueText, m);
    }
    // With no members left the text is "{}" and a newline, the same as that of a new document.
    o += members.empty() ? "}\n" : "\n}\n";

    DefaultsDocument result;
    result.text_ = std::move(out);
    result.members_ = std::move(members);
    if (!keysChange) {
        // Slots hold positions, not offsets, so new values leave the index correct even though the
        // text has moved.
        result.index_ = index_;
    } else if (removed == 0 && index_ && index_->slots.size() == capacityFor(result.members_.size())) {
        // Only additions, and room for them: the members present keep their places.
        auto index = std::make_shared<Index>();
        // A slot's place depends on the table's size, so slots can be copied just when the size
        // stays the same. Going from 3 to 4 members keeps 8 slots; a fifth needs 16 and takes the
        // full rebuild below, as does a removal, which shifts the positions after it.
        index->slots = index_->slots;
        index->escapedKeys = std::move(escapedKeys);
        for (std::size_t i = members_.size(); i < result.members_.size(); ++i)
            insert(*index, result.members_, offset(i));
        result.index_ = std::move(index);
    } else {
        result.index_ = indexOf(result.members_, std::move(escapedKeys));
    }
    return result;
}

// Each result is a single JSON value that decodeDefaultsValue() reads back to the same type. JSON
// has no infinity, NaN or raw bytes, so these go into an object with one member, whose name tells
// the decoder what it holds.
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
    // Bytes that are JSON already stay readable in the file: those of [1,2] become {"data":
    // [1,2]}, where base64 would hide them.
    if (isJsonContainer(bytes)) {
        std::string out = R"({"data": )";
        out.append(bytes.begin(), bytes.end());
        out += '}';
        return out;
    }
    return R"({"data": ")" + base64Encode(bytes) + "\"}";
}

// The first character selects the type, so the text must start with the value itself. Null, bare
// arrays and objects that are not a known wrapper give nothing.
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
    // Rounds up to whole groups of four characters: 4 bytes make 2 groups, so 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += kAlphabet[(n >> s) & 63];
    }
    // One byte left over gives two characters and two signs of padding, two bytes give three and
    // one. The single byte 77 has the bits 010011 01, which are padded to 19 and 16 and written as
    // TQ==.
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
    // Strict form: padding is required, and white space or line breaks are refused. An empty text
    // gives empty bytes.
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
            // Padding counts as zero bits so that the last group still yields three bytes; the
            // surplus is cut off at the end.
            v = 0;
        } else
            return std::nullopt;
        // Once padding has begun, nothing else may follow it.
        if (padding && c != '=') return std::nullopt;
        // Old bits fall off the top of the buffer without harm, since no more than the lowest 13
        // are still waiting to be used.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    if (padding > 2) return std::nullopt;
    // TQ== decodes to 77, 0, 0 and loses two bytes, which leaves 77. Padding implies at least one
    // full group, so there are always enough bytes to remove.
    out.resize(out.size() - padding);
    return out;
}

} // namespace qc
