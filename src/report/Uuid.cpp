/*
 * Builds random identifiers as text: sixteen random bytes are drawn, six bits are overwritten with
 * the version and variant marks, and the result is written as hexadecimal.
 */
#include "report/Uuid.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <random>

namespace qc {

namespace {

std::array<std::uint8_t, 16> randomBytes() {
    std::array<std::uint8_t, 16> bytes{};
    try {
        std::random_device device;
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            auto word = device();
            for (std::size_t k = 0; k < 4; ++k)
                bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    } catch (...) {
        // No entropy source: identifiers only need to differ between reports, not to be secret.
        static std::mt19937_64 fallback(
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        // Filling starts again at byte 0, so bytes drawn before the device threw are overwritten.
        // The generator is static and seeded once, so a second call continues its sequence instead
        // of repeating it.
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            auto word = fallback();
            for (std::size_t k = 0; k < 8; ++k)
                bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
    return bytes;
}

} // namespace

std::string newUuid() {
    auto bytes = randomBytes();
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The hyphens go before bytes 4, 6, 8 and 10, which yields groups of 8, 4, 4, 4 and 12
        // digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace qc
