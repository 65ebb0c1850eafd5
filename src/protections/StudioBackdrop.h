#pragma once

namespace qc {

class Services;

// Draws the studio backdrop over the wallpaper of every screen.
// Its behaviour arrives with the protection itself; until then every call does nothing.
class StudioBackdrop final {
public:
    explicit StudioBackdrop(Services& services);
    StudioBackdrop(const StudioBackdrop&) = delete;
    StudioBackdrop& operator=(const StudioBackdrop&) = delete;

    static StudioBackdrop& shared();

    void show();
    void hide();
    bool isShown() const;

private:
    [[maybe_unused]] Services& services_;
};

} // namespace qc
