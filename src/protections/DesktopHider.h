#pragma once

namespace qc {

class Services;

// Covers the desktop icons, and the widgets when asked, with one cover per screen.
// Its behaviour arrives with the protection itself; until then every call does nothing.
class DesktopHider final {
public:
    explicit DesktopHider(Services& services);
    DesktopHider(const DesktopHider&) = delete;
    DesktopHider& operator=(const DesktopHider&) = delete;

    static DesktopHider& shared();

    void setDesktopHidden(bool hidden, bool hideIcons, bool hideWidgets);
    void reapplyIfActive();

private:
    [[maybe_unused]] Services& services_;
};

} // namespace qc
