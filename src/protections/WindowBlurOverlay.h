#pragma once

#include <cstdint>
#include <set>

namespace qc {

class Services;

// Covers the windows of listed applications, or every window but the front one in Present Mode.
// Its behaviour arrives with the protection itself; until then every call does nothing. Methods are
// virtual so that tests of its callers can install a recording stand-in through Services::put.
class WindowBlurOverlay {
public:
    explicit WindowBlurOverlay(Services& services);
    virtual ~WindowBlurOverlay() = default;
    WindowBlurOverlay(const WindowBlurOverlay&) = delete;
    WindowBlurOverlay& operator=(const WindowBlurOverlay&) = delete;

    static WindowBlurOverlay& shared();

    virtual void updateAppBlurs(bool active);
    virtual std::set<std::uint32_t> frontWindowGroup();

protected:
    Services& services_;
};

} // namespace qc
