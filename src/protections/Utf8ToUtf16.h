#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace qc {

// Text converted to UTF-16, in a buffer of its own that is wiped when it goes (the text is clipboard
// text, which may hold a secret). Moves only.
class Utf16Text {
public:
    Utf16Text() = default;
    explicit Utf16Text(std::size_t capacity);
    ~Utf16Text();
    Utf16Text(Utf16Text&& other) noexcept;
    Utf16Text& operator=(Utf16Text&& other) noexcept;
    Utf16Text(const Utf16Text&) = delete;
    Utf16Text& operator=(const Utf16Text&) = delete;

    std::u16string_view view() const { return {units_.get(), size_}; }
    std::size_t size() const { return size_; }

private:
    friend Utf16Text utf16FromUtf8(std::string_view utf8, std::size_t units, std::size_t& bytesRead);

    void wipe();

    std::unique_ptr<char16_t[]> units_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// UTF-8 as UTF-16. Each ill-formed sequence reads as U+FFFD, one for each maximal ill-formed subpart,
// the Unicode Standard's recommended practice and what ICU does (tests compare the two). Written here
// because ICU's conversion costs more than the whole of a classification on text outside ASCII.
Utf16Text utf16FromUtf8(std::string_view utf8);

// The start of the same conversion: whole sequences until at least `units` code units are written (one
// more when the last is a surrogate pair), or the bytes end. `bytesRead` is where it stopped. The units
// are exactly the first ones of the whole text's conversion.
Utf16Text utf16FromUtf8(std::string_view utf8, std::size_t units, std::size_t& bytesRead);

// A position at or just before `position` (at most three bytes before) between two sequences of the
// conversion, found without reading the text before it: the conversion of the bytes from there on is
// exactly the end of the whole text's conversion. The text's size when `position` is past it.
std::size_t utf8SequenceStartAtOrBefore(std::string_view utf8, std::size_t position);

} // namespace qc
