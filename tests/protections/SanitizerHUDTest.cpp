#include "ProtectionFixture.h"

#include "protections/SanitizerHUD.h"

namespace qc::test {
namespace {

using Kind = ClipboardSensitivity::Kind;

class HUDTest : public ProtectionTest {
protected:
    SanitizerHUD& hud() { return SanitizerHUD::shared(); }
    // The notice's record, once made.
    const SimPanels::Record* notice() const {
        return sim.panels.all().empty() ? nullptr : &sim.panels.all().begin()->second;
    }
    bool showing() const { return notice() && notice()->shown; }
    std::string caption() const { return notice()->content.notice->caption; }
};

TEST_F(HUDTest, AFlashShowsTheReasonAtTheTopCentreOutOfCapturesAndGoesAfterItsTime) {
    hud().flash(Kind::apiKey);
    ASSERT_TRUE(showing());
    const SimPanels::Record& r = *notice();
    EXPECT_EQ(r.style, SanitizerHUD::style());
    EXPECT_EQ(r.level, 25);
    EXPECT_FALSE(r.style.shownInCaptures) << "the audience never sees it";
    EXPECT_TRUE(r.style.onAllSpaces);
    EXPECT_TRUE(r.style.inWindowCycle) << "left in window cycling";
    // 16 points below the top of the visible frame (1440 × 875 under the menu bar), centred.
    EXPECT_EQ(r.frame, (ScreenRect{530, 875 - 66 - 16, 380, 66}));
    EXPECT_EQ(r.content.notice->title, "Paste held");
    EXPECT_EQ(caption(), "Looks like an API key \u00B7 press \u2318V again to paste anyway");
    EXPECT_EQ(r.content.notice->symbol, "exclamationmark.shield.fill");
    EXPECT_EQ(r.alpha, 1) << "faded in";
    EXPECT_EQ(sim.windowServer.windows().front().number, r.number) << "in front";

    sim.runLoop.advance(2.6);
    EXPECT_TRUE(showing()) << "fading out";
    EXPECT_EQ(notice()->alpha, 0);
    sim.runLoop.advance(0.3);
    EXPECT_FALSE(showing());
}

TEST_F(HUDTest, EachKindHasItsReason) {
    const std::vector<std::pair<Kind, std::string>> reasons{
        {Kind::privateKey, "Looks like a private key"},
        {Kind::jwt, "Looks like an auth token"},
        {Kind::apiKey, "Looks like an API key"},
        {Kind::creditCard, "Looks like a card number"},
        {Kind::longSecret, "Looks like a password or token"},
    };
    for (const auto& [kind, reason] : reasons) {
        SCOPED_TRACE(reason);
        hud().flash(kind);
        EXPECT_EQ(caption(), reason + SanitizerHUD::instruction);
    }
    EXPECT_EQ(sim.panels.all().size(), 1u) << "one panel, made once and reused";
    EXPECT_EQ(hud().generation(), 5u);
}

TEST_F(HUDTest, ALaterFlashRestartsTheTimeAndOwnsThePanelAgainstAnEarlierFadeOut) {
    hud().flash(Kind::apiKey);
    sim.runLoop.advance(1);
    hud().flash(Kind::jwt);
    sim.runLoop.advance(2.5);
    EXPECT_TRUE(showing());
    EXPECT_EQ(notice()->alpha, 1) << "2.6 seconds after the second flash, not the first";
    EXPECT_EQ(caption(), std::string("Looks like an auth token") + SanitizerHUD::instruction);
    sim.runLoop.advance(0.1 + 0.3);
    EXPECT_FALSE(showing());

    // A flash during the fade-out: the earlier fade-out's end must not hide the new notice.
    hud().flash(Kind::apiKey);
    sim.runLoop.advance(2.6 + 0.1);
    hud().flash(Kind::creditCard);
    sim.runLoop.advance(0.2);
    EXPECT_TRUE(showing());
    EXPECT_EQ(notice()->alpha, 1);
    sim.runLoop.advance(2.6 + 0.3);
    EXPECT_FALSE(showing());
}

TEST_F(HUDTest, TheNoticeGoesToTheScreenUnderThePointer) {
    sim.windowServer.addDisplay(display(2, {1440, 0, 1920, 1080}));
    struct Case {
        const char* name;
        ScreenPoint pointer;
        ScreenRect frame;
    };
    const std::vector<Case> cases{
        {"on the second display", {2000, 500}, {1440 + 960 - 190, 1055 - 66 - 16, 380, 66}},
        {"on the second display's top edge", {2000, 1080}, {1440 + 960 - 190, 1055 - 66 - 16, 380, 66}},
        {"on the first display's top edge", {100, 900}, {530, 875 - 66 - 16, 380, 66}},
        {"nowhere: the main screen", {-500, -500}, {530, 875 - 66 - 16, 380, 66}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.windowServer.mouse = c.pointer;
        hud().flash(Kind::apiKey);
        EXPECT_EQ(notice()->frame, c.frame);
    }
    // Without a main screen, the first; without any screen, it stays where it was.
    sim.windowServer.mainIndex.reset();
    sim.windowServer.mouse = {-500, -500};
    hud().flash(Kind::apiKey);
    EXPECT_EQ(notice()->frame, (ScreenRect{530, 793, 380, 66}));
    sim.windowServer.mouse = {2000, 500};
    hud().flash(Kind::apiKey);
    sim.windowServer.screenList.clear();
    hud().flash(Kind::apiKey);
    EXPECT_EQ(notice()->frame, (ScreenRect{2210, 973, 380, 66}));
}

} // namespace
} // namespace qc::test

namespace qc::test {
namespace {

TEST_F(ProtectionTest, TheHeldPasteNoticeNamesThePasteKeyAsTheDesktopWritesIt) {
    sim.environment.keys = KeyNames::words;
    SanitizerHUD::shared().flash(ClipboardSensitivity::Kind::apiKey);
    ASSERT_FALSE(sim.panels.all().empty());
    EXPECT_EQ(sim.panels.all().begin()->second.content.notice->caption,
              "Looks like an API key \u00B7 press Ctrl+V again to paste anyway");
}

} // namespace
} // namespace qc::test
