// The default blur rules on a virtual X server the test starts: a window whose desktop entry is
// KeePassXC's is covered on screen while Privacy Mode is on, with Present Mode off, and a window of an
// application on no list is not. Pixels are read back from the server.
#include "ChildProcess.h"
#include "QtOnVirtualDisplay.h"
#include "XDisplayTools.h"

#include "app/Composition.h"
#include "app/desktop/DesktopPlatform.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "core/Settings.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;

class X11BlurRules : public QtOnVirtualDisplay {
protected:
    static void SetUpTestSuite() { startDisplayAndApplication("qc-x11-blur-rules-"); }
};

TEST_F(X11BlurRules, AWindowOfKeePassXCsDesktopEntryIsCoveredByTheDefaultRules) {
    // Each window has its own plain colour, so a single pixel tells which one is showing.
    TestWindows desk(screen->display(),
                     {"--type", "desktop", "--class", "Desk", "--color", "00ff00", "0,0,1280,800"});
    TestWindows vault(screen->display(),
                      {"--entry", "org.keepassxc.KeePassXC", "--color", "ff0000", "100,150,400,300"});
    TestWindows editor(screen->display(),
                       {"--entry", "org.example.Editor", "--color", "0000ff", "700,150,400,300"});
    ASSERT_TRUE(desk.ready() && vault.ready() && editor.ready())
        << desk.output() << vault.output() << editor.output();
    constexpr std::uint32_t red = 0xff0000, blue = 0x0000ff;
    // Points 5 pixels inside each corner of a 400 × 300 window at y 150: for left 100 they are x
    // 105 and 494, y 155 and 444.
    const auto showsAtCorners = [&](int left, std::uint32_t colour) {
        const std::vector<std::pair<int, int>> inside{
            {left + 5, 155}, {left + 394, 155}, {left + 5, 444}, {left + 394, 444}};
        return std::all_of(inside.begin(), inside.end(),
                           [&](auto p) { return screenPixel(probe, p.first, p.second) == colour; });
    };
    // Not the negation of showsAtCorners: all four corners must have lost the colour, so a partly
    // covered window satisfies neither. The cover's own colour does not matter here.
    const auto coveredAtCorners = [&](int left, std::uint32_t colour) {
        const std::vector<std::pair<int, int>> inside{
            {left + 5, 155}, {left + 394, 155}, {left + 5, 444}, {left + 394, 444}};
        return std::none_of(inside.begin(), inside.end(),
                            [&](auto p) { return screenPixel(probe, p.first, p.second) == colour; });
    };
    // Without this starting point, a window that was never drawn would pass as covered.
    ASSERT_TRUE(showsAtCorners(100, red) && showsAtCorners(700, blue));

    DesktopPlatform desktop((home / "config").string());
    Services services(desktop.platform());
    Composition::registerServices(services);
    auto& state = AppState::shared();
    // Present Mode is held off so that it cannot be the reason for the cover.
    state.set(Settings::presentModeEngaged, false);

    state.isPrivacyActive = true;
    EXPECT_TRUE(waitFor([&] { return coveredAtCorners(100, red); }, pump))
        << std::hex << "the vault's window shows " << screenPixel(probe, 105, 155);
    // Read once, after the vault's cover has appeared; before that, an uncovered editor would
    // prove nothing.
    EXPECT_TRUE(showsAtCorners(700, blue)) << "an application on no list stays as it is";

    // Switching off must bring the window's own pixels back. It also leaves the shared AppState,
    // which outlives this test's services, with Privacy Mode off.
    state.isPrivacyActive = false;
    EXPECT_TRUE(waitFor([&] { return showsAtCorners(100, red); }, pump))
        << std::hex << "the screen shows " << screenPixel(probe, 105, 155);
}

} // namespace
} // namespace qc::test
