/*
 * Checks how the desktop pictures are put back after the backdrop has replaced them. Each fixture
 * test seeds the simulated defaults and workspace, calls the manager and reads back the picture a
 * display shows. Two stored JSON maps from display number to picture path drive this: launch
 * repair works through the saved originals and uses them up, while healing only reads the
 * last-known pictures. Both act only on a screen that shows the backdrop, so the seeding has to
 * come before the call.
 */
#include "ProtectionFixture.h"

#include "platform/Defaults.h"
#include "protections/WallpaperManager.h"

#include <map>
#include <string>

namespace qc::test {
namespace {

// Has to be a path that isStudioBackdrop accepts. With another path the manager would take the
// screen for one showing the user's own wallpaper and leave it alone.
const std::string backdrop = "/Applications/Quietcurtain.app/Contents/Resources/StudioDark.jpg";

class WallpaperTest : public ProtectionTest {
protected:
    WallpaperManager& wallpapers = services.get<WallpaperManager>();

    // Stores the JSON as bytes, because a map stored as a string value reads as empty.
    void store(const char* key, const std::string& json) { sim.defaults.set(key, toBytes(json)); }
    // No value means the key holds no data. A map that was emptied but still stored would come
    // back as text, so the two outcomes stay distinct.
    std::optional<std::string> stored(const char* key) {
        auto bytes = sim.defaults.dataValue(key);
        if (!bytes) return std::nullopt;
        return toString(*bytes);
    }
    std::optional<std::string> picture(std::uint32_t display) {
        return sim.workspace.desktopPicture(display);
    }
};

// The path is judged after its dot segments are resolved. "Resources/Sub/../../Resources" ends up
// in Contents/Resources and passes, while "Contents/../Resources" loses its Contents folder and
// fails. The bundle's name may have the application's name anywhere in it and in any letter case,
// but ".app" and the file name must match exactly.
TEST(WallpaperManager, RecognisesThePictureInsideAnyCopyOfTheApplication) {
    struct Case {
        const char* path;
        bool backdrop;
    };
    const std::vector<Case> cases{
        {"/Applications/Quietcurtain.app/Contents/Resources/StudioDark.jpg", true},
        {"/Applications/QUIETCURTAIN Beta.app/Contents/Resources/StudioDark.jpg", true},
        {"/Users/me/Downloads/My quietcurtain copy.app/Contents/Resources/StudioDark.jpg", true},
        {"/Applications/Quietcurtain.app/Contents/Resources/./../Resources/StudioDark.jpg", true},
        {"/Applications/Other.app/Contents/Resources/StudioDark.jpg", false},
        {"/Applications/Quietcurtain.app/Contents/StudioDark.jpg", false},
        {"/Applications/Quietcurtain/Contents/Resources/StudioDark.jpg", false},
        {"/Applications/Quietcurtain.APP/Contents/Resources/StudioDark.jpg", false},
        {"/Applications/Quietcurtain.app/Contents/Resources/studiodark.jpg", false},
        {"/Applications/Quietcurtain.app/Contents/Resources/Sub/../../Resources/StudioDark.jpg", true},
        {"/Applications/Quietcurtain.app/Contents/../Resources/StudioDark.jpg", false},
        {"Quietcurtain.app/Contents/Resources/StudioDark.jpg", true},
        {"Contents/Resources/StudioDark.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WallpaperManager::isStudioBackdrop(c.path), c.backdrop);
    }
}

// An entry survives only while it may still be needed: its file is not there, the display refused
// the picture, or the display is absent. In the other rows it is dropped, whether it was applied
// or had become pointless. With entries for displays 1 and 9, display 1's is used up and the map
// is written back with 9 alone.
TEST_F(WallpaperTest, LaunchRepairUsesUpOrDropsEachSavedEntry) {
    struct Case {
        const char* name;
        std::string saved;                  // stored "originalWallpapersByDisplay"
        std::optional<std::string> current; // display 1's picture before
        std::vector<std::string> files;
        bool refused = false;
        std::optional<std::string> after;      // display 1's picture after
        std::optional<std::string> savedAfter; // the stored map after; none: the key is removed
    };
    const std::vector<Case> cases{
        {"the saved wallpaper goes back and its entry is used up",
         R"({"1":"/Pictures/a.jpg"})",
         backdrop,
         {"/Pictures/a.jpg"},
         false,
         "/Pictures/a.jpg",
         std::nullopt},
        {"a missing file is not applied and its entry stays for a later launch",
         R"({"1":"/Pictures/a.jpg"})",
         backdrop,
         {},
         false,
         backdrop,
         R"({"1":"/Pictures/a.jpg"})"},
        {"a refused picture keeps its entry",
         R"({"1":"/Pictures/a.jpg"})",
         backdrop,
         {"/Pictures/a.jpg"},
         true,
         backdrop,
         R"({"1":"/Pictures/a.jpg"})"},
        {"the user's own wallpaper makes the entry obsolete",
         R"({"1":"/Pictures/a.jpg"})",
         "/Pictures/b.jpg",
         {"/Pictures/a.jpg"},
         false,
         "/Pictures/b.jpg",
         std::nullopt},
        {"no picture at all makes it obsolete too",
         R"({"1":"/Pictures/a.jpg"})",
         std::nullopt,
         {"/Pictures/a.jpg"},
         false,
         std::nullopt,
         std::nullopt},
        {"an entry for a display that is not there stays",
         R"({"1":"/Pictures/a.jpg","9":"/Pictures/c.jpg"})",
         backdrop,
         {"/Pictures/a.jpg"},
         false,
         "/Pictures/a.jpg",
         R"({"9":"/Pictures/c.jpg"})"},
        {"an entry naming the backdrop itself repairs nothing and is dropped",
         R"({"1":")" + backdrop + R"("})",
         backdrop,
         {backdrop},
         false,
         backdrop,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one simulation, so pictures and refusals left by the previous row have to
        // go first.
        sim.workspace.desktopPictures.clear();
        if (c.current) sim.workspace.desktopPictures[1] = *c.current;
        sim.workspace.files = {c.files.begin(), c.files.end()};
        sim.workspace.refusingDisplays.clear();
        if (c.refused) sim.workspace.refusingDisplays.insert(1);
        store(WallpaperManager::originalWallpapersKey, c.saved);

        wallpapers.restoreIfInterrupted();
        EXPECT_EQ(picture(1), c.after);
        // Compares the exact text, so a map that is written back must be compact JSON without
        // spaces.
        EXPECT_EQ(stored(WallpaperManager::originalWallpapersKey), c.savedAfter);
    }
}

TEST_F(WallpaperTest, UnreadableMapsLoseTheirBadEntriesOrReadAsEmpty) {
    sim.workspace.files = {"/x.jpg", "/y.jpg"};
    sim.workspace.desktopPictures[1] = backdrop;
    struct Case {
        const char* name;
        // Holds a typed value rather than text, so that a row can store a string where bytes are
        // expected.
        DefaultsValue stored;
        std::optional<std::string> after;
    };
    // A bad key costs only its own entry, but a value that is not text discards the good entries
    // too. The key 4294967296 is one above the largest 32-bit unsigned number; cut to 32 bits it
    // would become 0 and come before display 2.
    const std::vector<Case> cases{
        // Were any of the bad keys read as display 1 (or 0), its /y.jpg would win over display 2's.
        {"keys that are not display numbers are skipped",
         toBytes(
             R"({"abc":"/y.jpg","-1":"/y.jpg","1x":"/y.jpg"," 1":"/y.jpg","+":"/y.jpg","4294967296":"/y.jpg",)"
             R"("":"/y.jpg","2":"/x.jpg"})"),
         "/x.jpg"},
        {"a plus sign is read as the parser reads it", toBytes(R"({"+1":"/y.jpg","2":"/x.jpg"})"), "/y.jpg"},
        {"a value that is not text makes the whole map empty", toBytes(R"({"1":"/x.jpg","2":5})"), backdrop},
        {"text that is not JSON reads as empty", toBytes("{not json"), backdrop},
        {"a JSON array reads as empty", toBytes(R"(["/x.jpg"])"), backdrop},
        {"a value of another type reads as empty", DefaultsValue{std::string(R"({"1":"/x.jpg"})")}, backdrop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A healed screen no longer shows the backdrop and would be skipped in the next row, so it
        // is set again.
        sim.workspace.desktopPictures[1] = backdrop;
        sim.defaults.set(WallpaperManager::lastKnownWallpapersKey, c.stored);
        wallpapers.healStrandedSpaces();
        EXPECT_EQ(picture(1), c.after);
    }
}

TEST_F(WallpaperTest, HealingTakesTheScreensOwnEntryElseTheLowestDisplayNumberButNeverTheBackdrop) {
    sim.windowServer.addDisplay(display(2, {1440, 0, 1920, 1080}));
    sim.windowServer.addDisplay(display(3, {3360, 0, 1280, 800}));
    // The backdrop's file exists as well, so its entries are passed over for what they name and
    // not because the file cannot be found.
    sim.workspace.files = {"/own1.jpg", "/five.jpg", "/seven.jpg", backdrop};
    sim.workspace.desktopPictures = {{1, backdrop}, {2, backdrop}, {3, "/mine.jpg"}};
    // JSON object order is not display order: 7 comes first in the text, 5 is the lowest number.
    store(WallpaperManager::lastKnownWallpapersKey,
          R"({"7":"/seven.jpg","1":"/own1.jpg","5":"/five.jpg","2":")" + backdrop + R"("})");

    wallpapers.healStrandedSpaces();
    EXPECT_EQ(picture(1), "/own1.jpg");
    EXPECT_EQ(picture(2), "/own1.jpg") << "its own entry is the backdrop: the lowest other number's";
    EXPECT_EQ(picture(3), "/mine.jpg") << "a screen not showing the backdrop is left alone";
    // Unlike launch repair, healing does not use up the entries it applies.
    EXPECT_EQ(sim.defaults.dataValue(WallpaperManager::lastKnownWallpapersKey).has_value(), true);

    // Without display 1's entry the lowest remaining number, 5, is taken; a backdrop entry never is.
    sim.workspace.desktopPictures = {{1, backdrop}};
    // Display 3 has the lowest number here, but its entry names the backdrop, so the choice is
    // between 5 and 7.
    store(WallpaperManager::lastKnownWallpapersKey,
          R"({"7":"/seven.jpg","3":")" + backdrop + R"(","5":"/five.jpg"})");
    wallpapers.healStrandedSpaces();
    EXPECT_EQ(picture(1), "/five.jpg");

    sim.workspace.desktopPictures = {{1, backdrop}};
    store(WallpaperManager::lastKnownWallpapersKey, R"({"4":")" + backdrop + R"("})");
    wallpapers.healStrandedSpaces();
    EXPECT_EQ(picture(1), backdrop) << "nothing but the backdrop to choose from: left as it is";
    // Two pictures were set by the first call, for displays 1 and 2, one by the second and none by
    // the third.
    EXPECT_EQ(sim.workspace.picturesSet.size(), 3u);
}

TEST_F(WallpaperTest, HealingSkipsScreensWithoutANumberAndRemembersNothing) {
    // Replaces the whole screen list, leaving one screen without a number. The map and the file
    // below would otherwise be enough to heal display 1.
    sim.windowServer.screenList = {ScreenInfo{{0, 0, 1440, 900}, {0, 0, 1440, 875}, std::nullopt}};
    sim.workspace.files = {"/x.jpg"};
    store(WallpaperManager::lastKnownWallpapersKey, R"({"1":"/x.jpg"})");
    wallpapers.healStrandedSpaces();
    EXPECT_TRUE(sim.workspace.picturesSet.empty());
    // The one write is the test's own store call.
    EXPECT_EQ(sim.defaults.writes().size(), 1u) << "the last-known map is only read";
}

} // namespace
} // namespace qc::test
