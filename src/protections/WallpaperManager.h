#pragma once

namespace qc {

class Services;

// Repairs screens whose wallpaper still shows the backdrop picture.
// Its behaviour arrives with the protection itself; until then every call does nothing.
class WallpaperManager final {
public:
    explicit WallpaperManager(Services& services);
    WallpaperManager(const WallpaperManager&) = delete;
    WallpaperManager& operator=(const WallpaperManager&) = delete;

    static WallpaperManager& shared();

    void healStrandedSpaces();

private:
    [[maybe_unused]] Services& services_;
};

} // namespace qc
