#pragma once

namespace qc {

class Services;

// Covers the desktop icons, and the widgets when asked, with one cover per screen.
// Its behaviour arrives with the protection itself; until then every call does nothing. Methods are
// virtual so that tests of its callers can install a recording stand-in through Services::put.
class DesktopHider {
public:
    explicit DesktopHider(Services& services);
    virtual ~DesktopHider() = default;
    DesktopHider(const DesktopHider&) = delete;
    DesktopHider& operator=(const DesktopHider&) = delete;

    static DesktopHider& shared();

    virtual void setDesktopHidden(bool hidden, bool hideIcons, bool hideWidgets);
    virtual void reapplyIfActive();

protected:
    Services& services_;
};

} // namespace qc
