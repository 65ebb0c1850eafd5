#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace qc {

// Text converted to UTF-16, in a buffer of its own.
struct Utf16Text {
    std::unique_ptr<char16_t[]> units;
    std::size_t size = 0;

    std::u16string_view view() const { return {units.get(), size}; }
};

// UTF-8 as UTF-16. Each ill-formed sequence reads as U+FFFD, one for each maximal ill-formed subpart,
// the Unicode Standard's recommended practice and what ICU does (tests compare the two). Written here
// because ICU's conversion costs more than the whole of a classification on text outside ASCII.
Utf16Text utf16FromUtf8(std::string_view utf8);

} // namespace qc
