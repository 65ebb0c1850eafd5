#pragma once

namespace qc {

class Services;

// Draws the studio backdrop over the wallpaper of every screen.
// Its behaviour arrives with the protection itself; until then every call does nothing. Methods are
// virtual so that tests of its callers can install a recording stand-in through Services::put.
class StudioBackdrop {
public:
    explicit StudioBackdrop(Services& services);
    virtual ~StudioBackdrop() = default;
    StudioBackdrop(const StudioBackdrop&) = delete;
    StudioBackdrop& operator=(const StudioBackdrop&) = delete;

    static StudioBackdrop& shared();

    virtual void show();
    virtual void hide();
    virtual bool isShown() const;

protected:
    Services& services_;
};

} // namespace qc
