#include "protections/WallpaperManager.h"

#include "core/Services.h"

namespace qc {

WallpaperManager::WallpaperManager(Services& services) : services_(services) {}

WallpaperManager& WallpaperManager::shared() {
    return Services::current().get<WallpaperManager>();
}

void WallpaperManager::healStrandedSpaces() {}

} // namespace qc
