#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qc {

// The general pasteboard (the system clipboard).
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // The plain text on the pasteboard; absent when it holds none.
    virtual std::optional<std::string> text() const = 0;
    // Replaces the whole content with plain text. False when the system refused the write; the content
    // is then not known to be this text.
    [[nodiscard]] virtual bool setText(const std::string& text) = 0;
    // Grows with every change of the content, by this process or any other.
    virtual std::int64_t changeCount() const = 0;
};

} // namespace qc
