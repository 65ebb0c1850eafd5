#include "protections/Utf8ToUtf16.h"

#include "protections/Wipe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace qc {
namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code units of one sequence starting with a byte above ASCII; `in` moves past what it read.
// Well-formed sequences take the short paths; the rest replace their maximal ill-formed subpart.
std::size_t decodeSequence(const unsigned char* bytes, std::size_t size, std::size_t& in, char16_t* out) {
    const unsigned char lead = bytes[in];
    const std::size_t left = size - in;
    if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && isContinuation(bytes[in + 1])) {
        out[0] = static_cast<char16_t>((lead & 0x1F) << 6 | (bytes[in + 1] & 0x3F));
        in += 2;
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && isContinuation(bytes[in + 1]) &&
        isContinuation(bytes[in + 2])) {
        const char32_t value = (lead & 0x0F) << 12 | (bytes[in + 1] & 0x3F) << 6 | (bytes[in + 2] & 0x3F);
        if (value >= 0x800 && (value < 0xD800 || value > 0xDFFF)) {
            out[0] = static_cast<char16_t>(value);
            in += 3;
            return 1;
        }
    }
    if (lead >= 0xF0 && lead <= 0xF4 && left >= 4 && isContinuation(bytes[in + 1]) &&
        isContinuation(bytes[in + 2]) && isContinuation(bytes[in + 3])) {
        const char32_t value = (lead & 0x07) << 18 | (bytes[in + 1] & 0x3F) << 12 |
                               (bytes[in + 2] & 0x3F) << 6 | (bytes[in + 3] & 0x3F);
        if (value >= 0x10000 && value <= 0x10FFFF) {
            out[0] = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            out[1] = static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
            in += 4;
            return 2;
        }
    }
    // Ill-formed. The continuation bytes the lead byte takes, and the range of the first of them (narrower
    // after E0, ED, F0 and F4, which would otherwise begin overlong forms, surrogates or values past
    // U+10FFFF): the longest valid start of a sequence is replaced by one U+FFFD.
    std::size_t continuations = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    std::size_t taken = 1;
    while (taken <= continuations && taken < left && bytes[in + taken] >= low && bytes[in + taken] <= high) {
        low = 0x80;
        high = 0xBF;
        ++taken;
    }
    in += taken;
    out[0] = 0xFFFD;
    return 1;
}

} // namespace

Utf16Text::Utf16Text(std::size_t capacity)
    : units_(new char16_t[capacity == 0 ? 1 : capacity]), capacity_(capacity == 0 ? 1 : capacity) {}

Utf16Text::~Utf16Text() {
    wipe();
}

Utf16Text::Utf16Text(Utf16Text&& other) noexcept
    : units_(std::move(other.units_)), capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

Utf16Text& Utf16Text::operator=(Utf16Text&& other) noexcept {
    if (this != &other) {
        wipe();
        units_ = std::move(other.units_);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void Utf16Text::wipe() {
    wipeMemory(units_.get(), capacity_ * sizeof(char16_t));
}

Utf16Text utf16FromUtf8(std::string_view utf8) {
    std::size_t bytesRead = 0;
    return utf16FromUtf8(utf8, utf8.size(), bytesRead); // never more code units than bytes
}

Utf16Text utf16FromUtf8(std::string_view utf8, std::size_t units, std::size_t& bytesRead) {
    const std::size_t size = utf8.size();
    // Never more code units than bytes, nor more than one past what was asked for.
    Utf16Text text(std::min(size, units == 0 ? 0 : units + 1));
    char16_t* const out = text.units_.get();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t in = 0;
    std::size_t written = 0;
    while (in < size && written < units) {
        // ASCII, eight bytes at a time.
        while (in + 8 <= size && written + 8 <= units) {
            unsigned char block[8];
            std::memcpy(block, bytes + in, sizeof block);
            std::uint64_t word = 0;
            std::memcpy(&word, block, sizeof word);
            if ((word & 0x8080808080808080) != 0) break;
            for (std::size_t k = 0; k < sizeof block; ++k)
                out[written + k] = block[k];
            in += 8;
            written += 8;
        }
        if (in == size || written >= units) break;
        if (bytes[in] < 0x80) {
            out[written++] = bytes[in++];
        } else {
            written += decodeSequence(bytes, size, in, out + written);
        }
    }
    text.size_ = written;
    bytesRead = in;
    return text;
}

std::size_t utf8SequenceStartAtOrBefore(std::string_view utf8, std::size_t position) {
    if (position >= utf8.size()) return utf8.size();
    const auto continuation = [&](std::size_t i) {
        return isContinuation(static_cast<unsigned char>(utf8[i]));
    };
    // A byte that is not a continuation byte always starts a step of the conversion: the sequence before
    // it takes continuation bytes only. So does one after three continuation bytes, since no lead byte
    // takes more than three and stray continuation bytes are replaced one by one.
    for (std::size_t p = position; p > 0; --p) {
        if (!continuation(p)) return p;
        if (p >= 3 && continuation(p - 1) && continuation(p - 2) && continuation(p - 3)) return p;
    }
    return 0;
}

} // namespace qc
