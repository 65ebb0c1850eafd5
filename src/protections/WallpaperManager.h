#pragma once

namespace qc {

class Services;

// Repairs screens whose wallpaper still shows the backdrop picture.
// Its behaviour arrives with the protection itself; until then every call does nothing. Methods are
// virtual so that tests of its callers can install a recording stand-in through Services::put.
class WallpaperManager {
public:
    explicit WallpaperManager(Services& services);
    virtual ~WallpaperManager() = default;
    WallpaperManager(const WallpaperManager&) = delete;
    WallpaperManager& operator=(const WallpaperManager&) = delete;

    static WallpaperManager& shared();

    virtual void healStrandedSpaces();

protected:
    Services& services_;
};

} // namespace qc
