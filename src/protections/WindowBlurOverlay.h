#pragma once

#include <cstdint>
#include <set>

namespace qc {

class Services;

// Covers the windows of listed applications, or every window but the front one in Present Mode.
// Its behaviour arrives with the protection itself; until then every call does nothing.
class WindowBlurOverlay final {
public:
    explicit WindowBlurOverlay(Services& services);
    WindowBlurOverlay(const WindowBlurOverlay&) = delete;
    WindowBlurOverlay& operator=(const WindowBlurOverlay&) = delete;

    static WindowBlurOverlay& shared();

    void updateAppBlurs(bool active);
    std::set<std::uint32_t> frontWindowGroup();

private:
    [[maybe_unused]] Services& services_;
};

} // namespace qc
