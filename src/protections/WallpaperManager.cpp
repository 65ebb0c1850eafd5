/*
 * Repairs screens left showing the application's own backdrop picture by giving them an earlier
 * wallpaper. Both repairs take the same path: read() turns stored JSON into a map keyed by display
 * number, the picture each listed screen shows now is tested with isStudioBackdrop(), and
 * restore() sets the replacement. At launch the saved originals are tried first and what remains
 * of them is written back; the last-known map then serves screens that still show the backdrop.
 * That second map is not changed here, so it can serve again later.
 */
#include "protections/WallpaperManager.h"

#include "core/Json.h"
#include "core/Services.h"
#include "protections/StudioBackdrop.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace qc {

namespace {

// A display number: decimal digits within 32 bits, optionally after a plus sign, as the platform's
// integer parser reads them; anything else (a minus sign, spaces, other characters) is no number.
std::optional<std::uint32_t> displayNumber(const std::string& key) {
    const char* begin = key.data();
    const char* end = begin + key.size();
    if (begin != end && *begin == '+') ++begin;
    std::uint32_t value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    // Three refusals: nothing left to read ("" or "+"), a value past 4294967295, and leftover
    // characters, as in "12a", where from_chars succeeds but stops at the "a".
    if (begin == end || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The path's components once "." and ".." are resolved (".." at the root stays at the root).
std::vector<std::string> standardComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    // The bound is inclusive so that the piece after a final slash is visited too; it is empty and
    // dropped, and begin then passes size() and ends the loop. For "/a/./b/../c/" the list grows
    // to a, b, loses b at "..", and ends as a, c.
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(begin, end - begin);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        begin = end + 1;
    }
    return parts;
}

bool containsIgnoringCase(const std::string& text, const std::string& word) {
    // std::tolower is undefined for negative values other than EOF, so the char goes through
    // unsigned char first.
    auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                          [&](char a, char b) { return fold(a) == fold(b); });
    return it != text.end();
}

} // namespace

WallpaperManager::WallpaperManager(Services& services) : services_(services) {}

WallpaperManager& WallpaperManager::shared() {
    return Services::current().get<WallpaperManager>();
}

bool WallpaperManager::isStudioBackdrop(const std::string& path) {
    const std::vector<std::string> parts = standardComponents(path);
    // For a shorter path n - 4 would wrap around and index outside the list.
    if (parts.size() < 4) return false;
    const std::size_t n = parts.size();
    const std::string& bundle = parts[n - 4];
    return parts[n - 1] == StudioBackdrop::pictureName && parts[n - 2] == "Resources" &&
           parts[n - 3] == "Contents" && bundle.ends_with(".app") &&
           containsIgnoringCase(bundle, "Quietcurtain");
}

WallpaperManager::WallpaperMap WallpaperManager::read(const char* key) const {
    WallpaperMap map;
    auto bytes = services_.platform().defaults.dataValue(key);
    if (!bytes) return map;
    auto parsed = json::parse(*bytes);
    if (!parsed || !parsed->is_object()) return map;
    for (const auto& [name, value] : parsed->items()) {
        if (!value.is_string()) return {}; // one value of another type makes the whole map unreadable
        // A key that is no number is skipped and its neighbours stay. "7" and "+7" name the same
        // display; the one read later wins.
        if (auto number = displayNumber(name)) map[*number] = value.get<std::string>();
    }
    return map;
}

void WallpaperManager::write(const WallpaperMap& map, const char* key) {
    Defaults& defaults = services_.platform().defaults;
    if (map.empty()) {
        defaults.remove(key);
        return;
    }
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [number, path] : map)
        object[std::to_string(number)] = path;
    defaults.set(key, json::encodeBytes(object));
}

bool WallpaperManager::restore(const std::string& path, std::uint32_t display) {
    Workspace& workspace = services_.platform().workspace;
    // A path whose file is gone fails before the desktop is touched, so restoreIfInterrupted()
    // keeps its record.
    if (!workspace.fileExists(path)) return false;
    return workspace.setDesktopPicture(display, path);
}

void WallpaperManager::restoreIfInterrupted() {
    WallpaperMap saved = read(originalWallpapersKey);
    // An empty map may also mean that the stored data could not be read. Skipping the block leaves
    // those bytes alone, whereas write() with an empty map would remove the key.
    if (!saved.empty()) {
        Workspace& workspace = services_.platform().workspace;
        for (const ScreenInfo& screen : services_.platform().windowServer.screens()) {
            if (!screen.number) continue;
            auto entry = saved.find(*screen.number);
            // The loop runs over screens, not over the map, so entries for displays not listed now
            // are kept and written back below.
            if (entry == saved.end()) continue;
            auto current = workspace.desktopPicture(*screen.number);
            if (current && isStudioBackdrop(*current) && !isStudioBackdrop(entry->second)) {
                // A failed attempt keeps its record for the next launch.
                if (restore(entry->second, *screen.number)) saved.erase(entry);
            } else {
                // The user's own wallpaper is in place (or the record names the backdrop itself, which
                // can repair nothing): the record is obsolete.
                saved.erase(entry);
            }
        }
        write(saved, originalWallpapersKey);
    }
    healStrandedSpaces();
}

void WallpaperManager::healStrandedSpaces() {
    const WallpaperMap lastKnown = read(lastKnownWallpapersKey);
    if (lastKnown.empty()) return;
    Workspace& workspace = services_.platform().workspace;
    for (const ScreenInfo& screen : services_.platform().windowServer.screens()) {
        if (!screen.number) continue;
        auto current = workspace.desktopPicture(*screen.number);
        if (!current || !isStudioBackdrop(*current)) continue;
        // The screen's own entry, else the lowest display number's; never the backdrop picture again.
        const std::string* chosen = nullptr;
        auto own = lastKnown.find(*screen.number);
        if (own != lastKnown.end() && !isStudioBackdrop(own->second)) {
            chosen = &own->second;
        } else {
            // The map is ordered by number, so the first usable entry is the lowest: with 3 (the
            // backdrop), 5 and 9 stored, screen 7 gets the picture of 5.
            for (const auto& [number, path] : lastKnown) {
                if (!isStudioBackdrop(path)) {
                    chosen = &path;
                    break;
                }
            }
        }
        // chosen points into lastKnown, which must outlive this call. The result can be ignored
        // because no record is used up: a screen that failed is tried again by the next heal.
        if (chosen) restore(*chosen, *screen.number);
    }
}

} // namespace qc
