#include "ProtectionFixture.h"

#include "protections/StudioBackdrop.h"

namespace qc::test {
namespace {

class StudioBackdropTest : public ProtectionTest {
protected:
    StudioBackdrop& backdrop = services.get<StudioBackdrop>();
};

TEST_F(StudioBackdropTest, OnePanelPerScreenJustAboveTheWallpaperShowingThePicture) {
    sim.windowServer.addDisplay(display(2, {1440, 0, 1920, 1080}));
    backdrop.show();
    backdrop.show();
    ASSERT_EQ(backdrop.windows().size(), 2u);
    EXPECT_EQ(sim.panels.all().size(), 2u) << "showing twice leaves one panel per screen";
    EXPECT_TRUE(backdrop.isShown());
    const std::vector<ScreenRect> frames{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& panel = sim.panels.all().at(backdrop.windows()[i]->windowNumber());
        EXPECT_TRUE(panel.shown);
        EXPECT_EQ(panel.frame, frames[i]);
        EXPECT_EQ(panel.level, SimWindowServer::wallpaperLevel + 1);
        EXPECT_FALSE(panel.style.hasShadow);
        EXPECT_TRUE(panel.style.shownInCaptures);
        EXPECT_TRUE(panel.style.onAllSpaces);
        EXPECT_EQ(panel.content, (PanelContent{PanelColor::gray(0.08), "StudioDark.jpg", std::nullopt}));
    }
}

TEST_F(StudioBackdropTest, HidingRemovesEveryPanelAndDoesNothingWhenThereIsNone) {
    backdrop.hide();
    EXPECT_EQ(sim.panels.callCount(), 0u);
    backdrop.show();
    backdrop.hide();
    EXPECT_FALSE(backdrop.isShown());
    EXPECT_TRUE(sim.panels.all().empty());
    EXPECT_TRUE(shown().empty());
}

TEST_F(StudioBackdropTest, NoScreenNoPanel) {
    sim.windowServer.screenList.clear();
    backdrop.show();
    EXPECT_FALSE(backdrop.isShown());
}

} // namespace
} // namespace qc::test
