#include "RenderFixture.h"

#include "adapters/qt/DrawEffect.h"
#include "adapters/qt/GraphicWidgets.h"
#include "adapters/qt/TextWidget.h"
#include "core/AppState.h"
#include "kit/Builders.h"
#include "kit/PulseRing.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>

namespace qc::test {
namespace {

double alphaOf(const std::optional<Paint>& paint) {
    return paint ? std::get<Color>(*paint).alpha : -1;
}

// Only what the animation follows animates: a square and a text whose colours change with `on`.
struct Fading {
    bool on = false;
    int counter = 0; // changes nothing the animation follows

    Node tree() const {
        const Color fill = Color::custom(1, 0, 0, on ? 1.0 : 0.2);
        return VStack({Rectangle().fill(fill).frame(20, 20),
                       Text("Count " + std::to_string(counter)).foreground(on ? Color::blue : Color::red)})
            .animation(Animation::linear(0.25), on);
    }
};

class Animated : public ::testing::Test {
protected:
    Animated() {
        host.show(scene);
        grabWidget(*host.widget(), 200);
    }
    void change(const std::function<void()>& edit) {
        edit();
        scene.changed();
        runLoop.runUntilIdle();
    }
    ShapeWidget& square() { return *widgetsOf<ShapeWidget>(*host.widget()).front(); }
    TextWidget& text() { return *widgetsOf<TextWidget>(*host.widget()).front(); }

    SimRunLoop runLoop;
    Fading model;
    Scene scene{[this] { return model.tree(); }};
    QtHost host{runLoop};
};

TEST_F(Animated, ColoursMoveToTheirNewValuesFrameByFrameWithoutEvaluating) {
    change([&] { model.on = true; });
    const std::size_t evaluations = host.evaluationCount();
    EXPECT_DOUBLE_EQ(alphaOf(square().drawnFill()), 0.2);
    EXPECT_DOUBLE_EQ(alphaOf(square().fill()), 1.0); // where it goes

    runLoop.advance(0.125);
    EXPECT_NEAR(alphaOf(square().drawnFill()), 0.6, 0.05);
    const QColor halfway = text().drawnColor();
    EXPECT_NE(halfway, text().color());
    EXPECT_NE(halfway, toQColor(Color::red, Appearance::light));
    EXPECT_EQ(host.frameClock().activeCount(), 2u);

    runLoop.advance(0.2);
    EXPECT_DOUBLE_EQ(alphaOf(square().drawnFill()), 1.0);
    EXPECT_EQ(text().drawnColor(), toQColor(Color::blue, Appearance::light));
    // Done: no frame timer is left, and the frames never evaluated the view.
    EXPECT_EQ(host.frameClock().activeCount(), 0u);
    EXPECT_EQ(host.evaluationCount(), evaluations);
}

TEST_F(Animated, AChangeMidwayStartsFromWhatIsDrawn) {
    change([&] { model.on = true; });
    runLoop.advance(0.125);
    const double drawn = alphaOf(square().drawnFill());
    change([&] { model.on = false; });
    EXPECT_NEAR(alphaOf(square().drawnFill()), drawn, 1e-6);
    runLoop.advance(0.3);
    EXPECT_DOUBLE_EQ(alphaOf(square().drawnFill()), 0.2);
}

TEST_F(Animated, OtherChangesAndRendersWithoutAClockShowAtOnce) {
    // The text changes but what the animation follows does not: nothing moves.
    change([&] { model.counter = 1; });
    EXPECT_EQ(host.frameClock().activeCount(), 0u);

    // A renderer with no frame clock (pictures, tools) draws the end state.
    QWidget container;
    Renderer renderer(container);
    renderer.render(model.tree());
    model.on = true;
    renderer.render(model.tree());
    EXPECT_DOUBLE_EQ(alphaOf(widgetsOf<ShapeWidget>(container).front()->drawnFill()), 1.0);
}

double ringScale(const QWidget& root) {
    for (DrawEffect* effect : root.findChildren<DrawEffect*>()) {
        for (const DrawOp& op : effect->drawnOps()) {
            if (const auto* scale = std::get_if<Scale>(&op)) return scale->x;
        }
    }
    return -1;
}

TEST(PulseRingDrawn, GrowsAgainInEveryCycleWhileShownAndStopsWhenGone) {
    SimRunLoop runLoop;
    bool shown = true;
    const Animation cycle = Animation::easeOut(1.2).repeatForever(false);
    Scene scene([&] {
        return When(
            shown, ZStack({Circle().fill(Color::green).frame(8, 8),
                           Embed<PulseRing>("ring", true, Color::green.opacity(0.5), 4.0, 8.0, 2.0, cycle)}));
    });
    QtHost host(runLoop);
    host.show(scene);
    runLoop.runUntilIdle(); // the ring starts once it is on screen
    EXPECT_DOUBLE_EQ(ringScale(*host.widget()), 1.0);

    runLoop.advance(0.6);
    const double midCycle = ringScale(*host.widget());
    EXPECT_GT(midCycle, 1.5); // eased out: well past half way at half the time
    EXPECT_LT(midCycle, 2.0);
    runLoop.advance(1.2);
    EXPECT_NEAR(ringScale(*host.widget()), midCycle, 1e-6);
    EXPECT_EQ(host.frameClock().activeCount(), 1u);

    // Hidden, it keeps no timer going; shown again, it goes on.
    host.hide();
    EXPECT_FALSE(host.frameClock().isTicking());
    host.show(scene);
    EXPECT_TRUE(host.frameClock().isTicking());

    shown = false;
    scene.changed();
    runLoop.runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.frameClock().activeCount(), 0u);
}

// A widget cannot draw past its parent: the ring must be given the room it grows into, or it would stay
// the size of the dot.
TEST(PulseRingDrawn, GrowsPastTheDotItSurrounds) {
    SimRunLoop runLoop;
    const Animation cycle = Animation::linear(1.2).repeatForever(false);
    Scene scene([&] {
        return HStack({Text("x"),
                       ZStack({Circle().fill(Color::green).frame(8, 8),
                               Embed<PulseRing>("ring", true, Color::red, 2.0, 8.0, 2.0, cycle)}),
                       Text("y")})
            .padding(20);
    });
    QtHost host(runLoop);
    host.show(scene);
    runLoop.runUntilIdle();
    runLoop.advance(0.6); // half way: 1.5 times the dot, half faded
    const QImage image = grabWidget(*host.widget(), 100, 1);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() + 30) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GE(right - left + 1, 11);
}

// Flipping Privacy Mode: the master card's colours take a quarter second, the background's tint 0.35 s.
TEST(PopoverAnimation, TheCardAndTheBackgroundFadeToTheirNewColours) {
    SimPlatform sim;
    ComposedServices services{sim.platform()};
    AppState& state = AppState::shared();
    PopoverView view{state};
    QtHost host(sim.runLoop);
    host.show(view);
    grabWidget(*host.widget(), 360);

    ShapeWidget* card = nullptr;
    ShapeWidget* backdrop = nullptr;
    for (ShapeWidget* shape : widgetsOf<ShapeWidget>(*host.widget())) {
        if (shape->shape().cornerRadius == 14 && shape->fill()) card = shape;
        if (shape->fill() && std::holds_alternative<LinearGradient>(*shape->fill()) &&
            std::get<LinearGradient>(*shape->fill()).start == UnitPoint::top)
            backdrop = shape;
    }
    ASSERT_TRUE(card && backdrop);
    auto tint = [&] { return std::get<LinearGradient>(*backdrop->drawnFill()).stops.back().color.alpha; };
    const double offTint = tint();

    state.isPrivacyActive = true;
    sim.runLoop.runUntilIdle();
    sim.runLoop.advance(0.2);
    EXPECT_TRUE(card->drawnFill() != card->fill()) << "the card is still on its way at 0.2 s";
    const double halfTint = tint();
    sim.runLoop.advance(0.1);
    EXPECT_TRUE(card->drawnFill() == card->fill()) << "and there at 0.3 s";
    EXPECT_GT(tint(), halfTint);
    sim.runLoop.advance(0.1);
    EXPECT_LT(offTint, halfTint);
    EXPECT_EQ(backdrop->drawnFill(), backdrop->fill());
    EXPECT_EQ(host.frameClock().activeCount(), 0u);
}

} // namespace
} // namespace qc::test
