#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qc {

class Services;

// Puts a remembered wallpaper back on screens whose wallpaper is the application's own backdrop picture.
// Privacy Mode never changes the wallpaper (the backdrop covers it with panels), but a screen can still
// end up showing the picture; this repairs it from two maps in the defaults, keyed by display number:
// "originalWallpapersByDisplay", used up at launch, and "lastKnownOriginalWallpapers", only read. Nothing
// here adds to either. It keeps no state of its own between calls.
//
// The maps are stored as data holding a JSON object from display numbers in decimal to file paths (the
// defaults store has no dictionary type).
class WallpaperManager final {
public:
    static constexpr const char* originalWallpapersKey = "originalWallpapersByDisplay";
    static constexpr const char* lastKnownWallpapersKey = "lastKnownOriginalWallpapers";

    explicit WallpaperManager(Services& services);
    WallpaperManager(const WallpaperManager&) = delete;
    WallpaperManager& operator=(const WallpaperManager&) = delete;

    static WallpaperManager& shared();

    // At launch: puts each screen's saved wallpaper back where the screen shows the backdrop picture,
    // drops saved entries that are used up or obsolete, then heals as below.
    void restoreIfInterrupted();
    // Puts a last-known wallpaper back on every screen that shows the backdrop picture: the screen's own
    // entry, else the entry of the lowest display number. An entry that is the backdrop picture itself
    // is never put back.
    void healStrandedSpaces();

    // The backdrop picture inside any copy of the application: …/<name holding "Quietcurtain">.app/
    // Contents/Resources/StudioDark.jpg, after "." and ".." are resolved.
    static bool isStudioBackdrop(const std::string& path);

private:
    using WallpaperMap = std::map<std::uint32_t, std::string>;
    WallpaperMap read(const char* key) const;
    void write(const WallpaperMap& map, const char* key);
    bool restore(const std::string& path, std::uint32_t display);

    Services& services_;
};

} // namespace qc
