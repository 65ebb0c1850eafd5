/*
 * Looks up a listed setting by its stored key and range-checks hot-key numbers.
 */
#include "core/Settings.h"

#include <limits>

namespace qc {

std::optional<Settings::Any> Settings::find(std::string_view key) {
    for (const auto& setting : all) {
        bool match = std::visit([&](auto* s) { return s->key == key; }, setting);
        if (match) return setting;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> hotKeyValue(std::int64_t stored) {
    // Checked before narrowing, because the cast would wrap: 4294967296 would become 0.
    if (stored < 0 || stored > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(stored);
}

} // namespace qc
