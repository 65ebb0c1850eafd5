#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qc {

// Finds an ASCII needle in UTF-16 text, skipping ahead by the needle's last character (Horspool's
// method): most of the text is never looked at, where a plain search compares every code unit.
class AsciiFinder {
public:
    static constexpr std::size_t npos = std::u16string_view::npos;

    // `needle` must be ASCII, at least one character long, and outlive the finder.
    constexpr explicit AsciiFinder(std::u16string_view needle) : needle_(needle) {
        skip_.fill(needle.size());
        for (std::size_t i = 0; i + 1 < needle.size(); ++i)
            skip_[needle[i]] = needle.size() - 1 - i;
    }

    // The first position at or after `from` where the needle starts; npos when there is none.
    std::size_t find(std::u16string_view text, std::size_t from = 0) const {
        const std::size_t last = needle_.size() - 1;
        for (std::size_t position = from; position + last < text.size();) {
            const char16_t unit = text[position + last];
            if (unit == needle_[last] && text.substr(position, last) == needle_.substr(0, last))
                return position;
            position += unit < skip_.size() ? skip_[unit] : needle_.size();
        }
        return npos;
    }

private:
    std::u16string_view needle_;
    std::array<std::size_t, 128> skip_{};
};

} // namespace qc
