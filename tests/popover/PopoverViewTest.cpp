/*
 * Checks the popover as a whole, then two of its small drawn parts. The popover tests change
 * state, settings, screens or the permissions model, let the view be evaluated, and read the
 * resulting node tree or the counters for evaluations and refreshes. The fixture has already shown
 * the view when a test body starts, so one permissions refresh has taken place and counts are
 * compared with that in mind. The brand mark and icon chip are built directly and need no
 * simulated desktop.
 */
#include "PopoverFixture.h"

#include "popover/BrandMark.h"
#include "popover/HeaderBar.h"
#include "popover/IconChip.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qc::test {
namespace {

TEST_F(PopoverTest, HeaderButtonsAskTheShell) {
    EXPECT_EQ(in().help(Query::label("Open the Control Panel")), "Open the Control Panel");
    EXPECT_EQ(in().help(Query::label("Quit Quietcurtain")), "Quit Quietcurtain");

    ASSERT_TRUE(in().tap(Query::label("Open the Control Panel")));
    EXPECT_EQ(sim.shell.actions, std::vector<std::string>{"openPreferences"});
    // Opening the panel must not count as a request to quit; the last check covers the reverse,
    // with the action list still at one entry after quitting.
    EXPECT_EQ(sim.shell.quitRequests, 0);

    ASSERT_TRUE(in().tap(Query::label("Quit Quietcurtain")));
    EXPECT_EQ(sim.shell.quitRequests, 1);
    EXPECT_EQ(sim.shell.actions.size(), 1u);
}

TEST_F(PopoverTest, IconButtonHighlightFollowsThePointerAndSurvivesEvaluations) {
    // Gives -1 when the symbol, its background or the fill is missing, so a missing circle cannot
    // pass for a fully transparent one, which gives 0.
    auto circleOpacity = [this] {
        const Node* symbol = in().find(Query::symbol("power"));
        const auto* circle = symbol ? symbol->modifier<BackgroundLayer>() : nullptr;
        return circle && circle->content->props.fill ? std::get<Color>(*circle->content->props.fill).alpha
                                                     : -1.0;
    };
    EXPECT_DOUBLE_EQ(circleOpacity(), 0);
    ASSERT_TRUE(in().hover(Query::label("Quit Quietcurtain"), true));
    settle();
    EXPECT_DOUBLE_EQ(circleOpacity(), 0.1);
    state.isPrivacyActive = true; // another evaluation; the button keeps its state
    settle();
    EXPECT_DOUBLE_EQ(circleOpacity(), 0.1);
    ASSERT_TRUE(in().hover(Query::label("Quit Quietcurtain"), false));
    settle();
    EXPECT_DOUBLE_EQ(circleOpacity(), 0);
}

TEST_F(PopoverTest, IsAlways360WideAndNoTallerThanTheScreenUnderThePointerAllows) {
    const ScreenInfo main{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
    struct Case {
        const char* name;
        std::vector<ScreenInfo> screens;
        std::optional<std::size_t> mainIndex;
        ScreenPoint mouse;
        double maxHeight;
    };
    // The limit follows the visible height, the second rectangle, less 40: 900 gives 860 and 875
    // gives 835. A visible height of 400 would give 360, but 420 is the least allowed. A pointer
    // outside every screen falls back to the main one, and with no main screen the limit is 860,
    // even though a screen 875 high is present.
    const std::vector<Case> cases{
        {"pointer on a secondary screen 900 high",
         {main, {{1440, 0, 1600, 940}, {1440, 0, 1600, 900}}},
         0,
         {2000, 500},
         860},
        {"pointer on a screen 400 high",
         {main, {{1440, 0, 800, 440}, {1440, 0, 800, 400}}},
         0,
         {1500, 100},
         420},
        {"pointer outside every screen",
         {main, {{1440, 0, 800, 440}, {1440, 0, 800, 400}}},
         0,
         {-10, -10},
         835},
        {"pointer on a screen's top edge is outside it", {main}, 0, {100, 900}, 835},
        {"no main screen either", {{{0, 0, 1440, 900}, {0, 0, 1440, 875}}}, std::nullopt, {-10, -10}, 860},
        {"no screen at all", {}, std::nullopt, {0, 0}, 860},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.windowServer.screenList = c.screens;
        sim.windowServer.mainIndex = c.mainIndex;
        sim.windowServer.mouse = c.mouse;
        // Evaluates at once, so that the view reads the screens and pointer just set without
        // waiting for a state change.
        host.evaluateNow();
        auto frames = host.tree().modifiersOf<Frame>();
        // The order matters: the first frame fixes the width and the second limits the height. The
        // second sets no height of its own, so short content may leave the popover shorter than
        // the limit.
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0]->width, 360);
        EXPECT_EQ(frames[1]->maxHeight, c.maxHeight);
        EXPECT_FALSE(frames[1]->height.has_value());
    }
}

TEST_F(PopoverTest, AccentTintRisesOnlyWhilePrivacyModeIsOn) {
    // Reads the last stop of the root's background gradient, which is the bottom edge. It takes
    // the layer and its gradient for granted and would not survive their absence.
    auto bottomOpacity = [this] {
        const auto* layer = host.tree().modifier<BackgroundLayer>();
        const auto& fill = layer->content->props.fill;
        return std::get<LinearGradient>(*fill).stops.back().color.alpha;
    };
    EXPECT_DOUBLE_EQ(bottomOpacity(), 0);
    state.isPrivacyActive = true;
    settle();
    EXPECT_DOUBLE_EQ(bottomOpacity(), 0.06);
}

// Every node that animates its changes, with the first text inside it (its modifiers' layers included).
void collectAnimated(const Node& node, std::vector<std::pair<const Node*, std::string>>& found) {
    // Searches depth first and gives an empty string when neither the node nor its descendants
    // hold text. It is a std::function because a lambda has to be reachable by name to call
    // itself.
    std::function<std::string(const Node&)> firstText = [&](const Node& n) -> std::string {
        if (n.kind == NodeKind::text) return n.text;
        for (const Node& child : n.children) {
            if (std::string text = firstText(child); !text.empty()) return text;
        }
        return {};
    };
    // Changes that play once; the live dot's ring pulses on its own.
    if (node.props.animation && !node.props.animation->repeatsForever)
        found.emplace_back(&node, firstText(node));
    // The order of the result is relied on by the test below: a node comes first, then its
    // children, then its backgrounds and overlays. That puts the card, inside the tree, ahead of
    // the tint in the root's background.
    for (const Node& child : node.children)
        collectAnimated(child, found);
    for (const auto* layer : node.modifiersOf<BackgroundLayer>())
        collectAnimated(*layer->content, found);
    for (const auto* layer : node.modifiersOf<Overlay>())
        collectAnimated(*layer->content, found);
}

TEST_F(PopoverTest, TheMasterCardAndTheBackgroundAnimateEachChangeOfPrivacyMode) {
    // Privacy Mode is already off at the start, so the first round checks the resting state and
    // the second the state after a real change.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        state.isPrivacyActive = on;
        settle();
        std::vector<std::pair<const Node*, std::string>> animated;
        collectAnimated(host.tree(), animated);
        // The exact count also proves that nothing else in the popover has a one-time animation;
        // it must hold before the two entries are indexed.
        ASSERT_EQ(animated.size(), 2u);
        // The card: its colours over a quarter second; the tint behind everything over 0.35 s.
        const Node& card = *animated[0].first;
        const Node& tint = *animated[1].first;
        EXPECT_EQ(animated[0].second, on ? "Privacy Mode Active" : "Privacy Mode Off");
        EXPECT_EQ(*card.props.animation, Animation::easeInOut(0.25));
        EXPECT_TRUE(tint.props.fill && std::holds_alternative<LinearGradient>(*tint.props.fill));
        EXPECT_EQ(*tint.props.animation, Animation::easeInOut(0.35));
        // The value tied to the animation has to differ between off and on, as a change in it is
        // what sets the animation going.
        EXPECT_EQ(card.props.animationValue, on ? 1 : 0);
        EXPECT_EQ(tint.props.animationValue, on ? 1 : 0);
    }
}

TEST_F(PopoverTest, PermissionsAreReadAgainOnAppearingAndWhenADependentSettingChanges) {
    struct Step {
        const char* name;
        std::function<void()> act;
        int refreshes; // asked for by this step
    };
    // The steps share one popover and build on each other, so their order matters. The fourth
    // turns Privacy Mode on, which lets the fifth cause an evaluation by turning it off again.
    const std::vector<Step> steps{
        {"Do Not Disturb switched from the popover",
         [this] { ASSERT_TRUE(in().toggle(Query::label("Enable Do Not Disturb"))); }, 1},
        {"paste guard switched from the popover",
         [this] { ASSERT_TRUE(in().toggle(Query::label("Block Sensitive Clipboard Pastes"))); }, 1},
        {"a setting no permission depends on",
         [this] { ASSERT_TRUE(in().toggle(Query::label("Studio Backdrop"))); }, 0},
        {"evaluated again with nothing changed", [this] { state.isPrivacyActive = true; }, 0},
        {"notification blocking changed elsewhere, seen at the next evaluation",
         [this] {
             // The setting is changed behind the popover's back. The flip of Privacy Mode on the
             // next line supplies the evaluation in which the view notices the difference and asks
             // for a refresh.
             state.set(Settings::blockNotificationsWhileSharing, false);
             state.isPrivacyActive = false;
         },
         1},
        {"closed and opened again",
         [this] {
             host.hide();
             host.show(view);
         },
         1},
    };
    EXPECT_EQ(permissions.refreshes, 1) << "on appearing";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Counted per step, since the refresh on appearing and those of earlier steps are already
        // in the total.
        const int before = permissions.refreshes;
        step.act();
        settle();
        EXPECT_EQ(permissions.refreshes - before, step.refreshes);
    }
}

TEST_F(PopoverTest, WhatARefreshPublishesIsShownByOneMoreEvaluation) {
    // Set after the popover has appeared, so the first refresh published nothing. The switch
    // causes one evaluation, which asks for a refresh; that refresh changes the model, which
    // causes the second. There it ends, because the second evaluation finds the setting unchanged
    // and does not refresh again.
    permissions.found = [this] { permissions.needsAttention = true; };
    const auto before = host.evaluationCount();
    ASSERT_TRUE(in().toggle(Query::label("Enable Do Not Disturb")));
    settle();
    EXPECT_EQ(permissions.refreshes, 2) << "on appearing, then for the switch";
    EXPECT_EQ(host.evaluationCount(), before + 2) << "the switch, then what the refresh published";
}

TEST_F(PopoverTest, ObservesThePermissionsModel) {
    const auto before = host.evaluationCount();
    // No rows are published, so the flag alone has to trigger the evaluation, whether or not
    // anything visible changes.
    permissions.needsAttention = true;
    settle();
    EXPECT_EQ(host.evaluationCount(), before + 1);
}

TEST(BrandMarkTest, EveryMeasureScalesWithItsSize) {
    struct Case {
        double size;
        double corner, border, shield, initial, lift, shadowRadius, shadowDrop;
    };
    // Each measure is a fixed share of the size: corner and initial 0.3, shield 0.62, lift 0.03,
    // shadow radius 0.06 and drop 0.02. The outline is 0.025, so 30 gives 0.75, while 16 would
    // give 0.4 and is raised to 0.5.
    const std::vector<Case> cases{
        {30, 9, 0.75, 18.6, 9, 0.9, 1.8, 0.6},
        {16, 4.8, 0.5, 9.92, 4.8, 0.48, 0.96, 0.32}, // the outline stays at its minimum of half a point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Node mark = BrandMark(c.size);
        // The children are reached by position below, so their order is part of what is checked:
        // filled shape, outline, shield, letter.
        ASSERT_EQ(mark.children.size(), 4u);
        const Frame* frame = mark.modifier<Frame>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->width, c.size);
        EXPECT_EQ(frame->height, c.size);
        EXPECT_NEAR(mark.children[0].props.shape.cornerRadius, c.corner, 1e-9);
        ASSERT_TRUE(mark.children[1].props.stroke.has_value());
        EXPECT_NEAR(mark.children[1].props.stroke->lineWidth, c.border, 1e-9);
        EXPECT_TRUE(mark.children[1].props.stroke->inside);
        EXPECT_NEAR(mark.children[2].props.font->size, c.shield, 1e-9);
        EXPECT_EQ(mark.children[3].text, "Q");
        EXPECT_NEAR(mark.children[3].props.font->size, c.initial, 1e-9);
        EXPECT_EQ(mark.children[3].props.font->weight, Weight::black);
        // The offset is negative because y grows downwards and the letter is lifted.
        EXPECT_NEAR(mark.children[3].modifier<Offset>()->y, -c.lift, 1e-9);
        const Shadow* shadow = mark.modifier<Shadow>();
        ASSERT_NE(shadow, nullptr);
        EXPECT_NEAR(shadow->radius, c.shadowRadius, 1e-9);
        EXPECT_NEAR(shadow->y, c.shadowDrop, 1e-9);
    }
}

TEST(IconChipTest, Keeps26PointsSquareWhateverTheSymbol) {
    for (const char* symbol : {"desktopcomputer", "exclamationmark.triangle.fill"}) {
        SCOPED_TRACE(symbol);
        Node chip = IconChip(symbol, Color::orange);
        auto frames = chip.modifiersOf<Frame>();
        ASSERT_FALSE(frames.empty());
        // The chip may hold more than one frame; the last one gives its final size, so that is the
        // one checked.
        EXPECT_EQ(frames.back()->width, 26);
        EXPECT_EQ(frames.back()->height, 26);
        const Node* image = Inspector(chip).find(Query::symbol(symbol));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->props.foreground, Color::orange);
    }
}

} // namespace
} // namespace qc::test
