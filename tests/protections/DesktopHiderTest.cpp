/*
 * Tests the panels that cover the desktop, against a simulated window server, panel system and
 * settings store. A test sets screens, settings or the Privacy Mode state, calls setDesktopHidden
 * or reapplyIfActive, and then looks at the panels the simulation shows and at the hider's own
 * list of windows. The two calls differ in their source: the first goes by its arguments, the
 * second by the stored settings, and it acts while Privacy Mode is on.
 */
#include "ProtectionFixture.h"

#include "protections/DesktopHider.h"
#include "protections/StudioBackdrop.h"

namespace qc::test {
namespace {

class DesktopHiderTest : public ProtectionTest {
protected:
    // Initialised after the base fixture, so services already exists at this point.
    DesktopHider& hider = services.get<DesktopHider>();
};

TEST_F(DesktopHiderTest, TheArgumentsDecideWhetherAndAtWhichLevelTheDesktopIsCovered) {
    struct Case {
        const char* name;
        bool hidden, icons, widgets;
        std::optional<int> level; // none: no cover
    };
    const std::vector<Case> cases{
        {"icons and widgets", true, true, true, -1},
        {"widgets alone cover the widgets as well", true, false, true, -1},
        {"icons alone sit at the icons' level", true, true, false, SimWindowServer::iconLevel},
        {"neither flag removes the cover", true, false, false, std::nullopt},
        {"not hidden removes it whatever the flags", false, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hider.setDesktopHidden(true, true, true); // a cover in place before each case
        hider.setDesktopHidden(c.hidden, c.icons, c.widgets);
        const auto covers = shown();
        if (!c.level) {
            EXPECT_TRUE(covers.empty());
            EXPECT_TRUE(hider.overlayWindows().empty());
            continue;
        }
        // Asserted, because covers[0] must not be read from an empty list.
        ASSERT_EQ(covers.size(), 1u);
        EXPECT_EQ(covers[0]->level, *c.level);
        EXPECT_EQ(covers[0]->frame, (ScreenRect{0, 0, 1440, 900}));
        EXPECT_EQ(sim.panels.all().size(), 1u) << "the cover it replaced is gone";
    }
}

TEST_F(DesktopHiderTest, OneCoverPerScreenInScreenOrderAndRebuiltForANewLayout) {
    sim.windowServer.addDisplay(display(2, {1440, 0, 1920, 1080}));
    // Needed for reapplyIfActive further down; setDesktopHidden covers the desktop without it.
    state().isPrivacyActive = true;
    hider.setDesktopHidden(true, true, true);
    hider.setDesktopHidden(true, true, true);
    ASSERT_EQ(hider.overlayWindows().size(), 2u);
    EXPECT_EQ(sim.panels.all().size(), 2u) << "showing twice leaves one cover per screen";
    const auto& all = sim.panels.all();
    // Looked up by window number, so the order checked is the hider's own and not that of the
    // simulation's container.
    EXPECT_EQ(all.at(hider.overlayWindows()[0]->windowNumber()).frame, (ScreenRect{0, 0, 1440, 900}));
    EXPECT_EQ(all.at(hider.overlayWindows()[1]->windowNumber()).frame, (ScreenRect{1440, 0, 1920, 1080}));

    sim.windowServer.removeDisplay(2);
    hider.reapplyIfActive();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->frame, (ScreenRect{0, 0, 1440, 900}));
}

TEST_F(DesktopHiderTest, ReapplyingActsOnlyWhilePrivacyModeAndADesktopSettingAreOn) {
    hider.reapplyIfActive();
    EXPECT_TRUE(shown().empty()) << "Privacy Mode off: none shown";

    hider.setDesktopHidden(true, true, true);
    // An unchanged call count shows more than a visible cover would: the panel was not even taken
    // down and built again.
    const std::size_t calls = sim.panels.callCount();
    hider.reapplyIfActive();
    EXPECT_EQ(shown().size(), 1u) << "Privacy Mode off: the cover stays";
    EXPECT_EQ(sim.panels.callCount(), calls);

    state().isPrivacyActive = true;
    sim.defaults.set("hideWidgets", false);
    sim.defaults.set("hideDesktopIcons", false);
    hider.reapplyIfActive();
    EXPECT_EQ(sim.panels.callCount(), calls) << "both desktop settings off: nothing happens";

    // The cover so far was built for icons and widgets, at level -1. With the icons setting alone
    // switched on, finding the icon level proves that a new cover was built.
    sim.defaults.set("hideDesktopIcons", true);
    hider.reapplyIfActive();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->level, SimWindowServer::iconLevel) << "rebuilt from the current settings";
}

TEST_F(DesktopHiderTest, TheBackdropSettingChoosesTheContentWhenTheCoverIsBuilt) {
    state().isPrivacyActive = true;
    sim.defaults.set("changeWallpaper", false);
    hider.setDesktopHidden(true, true, true);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->content,
              (PanelContent{PanelColor::windowBackground(), std::nullopt, std::nullopt}));
    // The whole style is compared, so a field not named here must have its default value.
    EXPECT_EQ(shown()[0]->style, (PanelStyle{.level = -1,
                                             .shownInCaptures = true,
                                             .onAllSpaces = true,
                                             .inWindowCycle = false,
                                             .hasShadow = true}));

    sim.defaults.set("changeWallpaper", true);
    EXPECT_FALSE(shown()[0]->content.picture) << "a shown cover changes only when rebuilt";
    hider.reapplyIfActive();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->content, StudioBackdrop::pictureContent());
}

TEST_F(DesktopHiderTest, ADesktopThatKeepsNoPanelBelowItsWindowsGetsNoCoverNorBackdropAndLosesAShownOne) {
    state().isPrivacyActive = true;
    StudioBackdrop& backdrop = services.get<StudioBackdrop>();
    hider.setDesktopHidden(true, true, true);
    backdrop.show();
    // One panel for the cover and one for the backdrop, so the empty list below means that both
    // went.
    ASSERT_EQ(shown().size(), 2u);

    // From here on the simulated desktop cannot keep a panel below its windows. Asking again must
    // take down what is already shown, not just refuse new panels; the later direct call tries the
    // icons alone, whose cover has a different level.
    sim.panels.setKeepsBelowWindows(false);
    hider.reapplyIfActive();
    backdrop.show();
    EXPECT_TRUE(shown().empty());
    hider.setDesktopHidden(true, true, false);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(hider.overlayWindows().empty());
    EXPECT_FALSE(backdrop.isShown());
}

TEST_F(DesktopHiderTest, NoScreenNoCover) {
    // Every flag is on in the call below, so the missing screen is the one reason for having no
    // cover.
    sim.windowServer.screenList.clear();
    hider.setDesktopHidden(true, true, true);
    EXPECT_TRUE(hider.overlayWindows().empty());
}

} // namespace
} // namespace qc::test
