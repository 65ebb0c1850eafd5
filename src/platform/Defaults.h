#pragma once

#include "platform/Signal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qc {

using Bytes = std::vector<std::uint8_t>;

// One stored value: Boolean, 64-bit integer, double, text or data (bytes, distinct from text).
using DefaultsValue = std::variant<bool, std::int64_t, double, std::string, Bytes>;

// The user's defaults: a typed key-value store. A typed read of a key that is absent or holds another
// type is absent; an integer read of a stored double is absent, a double read of a stored integer is the
// integer's value.
class Defaults {
public:
    virtual ~Defaults() = default;
    virtual std::optional<DefaultsValue> value(const std::string& key) const = 0;
    virtual void set(const std::string& key, DefaultsValue value) = 0;
    virtual void remove(const std::string& key) = 0;
    // False while the store cannot read what it holds and reads fall back to defaults (its file does not
    // parse, say): more may be stored than reads show, so a whole list written then could replace one
    // that cannot be seen.
    virtual bool isReadable() const { return true; }

    // Whoever holds edits back while the store cannot read (a whole list loaded then, which written
    // unseen would replace the stored one) is told here when they are due, on the owner's thread:
    // with false once the store reads again (merge them into what it now shows and write them), with
    // true at quit (write them in any case: a file that still cannot be read is kept aside by the
    // write, and what the user sees goes in its place).
    Signal<bool> heldEditsDue;

    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::int64_t> intValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
    std::optional<Bytes> dataValue(const std::string& key) const;
};

Bytes toBytes(const std::string& text);
std::string toString(const Bytes& bytes);

} // namespace qc
