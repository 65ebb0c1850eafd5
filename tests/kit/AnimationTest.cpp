/*
 * Checks the arithmetic that turns elapsed time into an animation's fraction, and then a pulsing
 * ring built on such an animation. The ring is shown by a simulated host, so the test reads the
 * values in the node tree and not the frames in between.
 */
#include "kit/Animation.h"
#include "kit/Builders.h"
#include "kit/PulseRing.h"
#include "kit/SimHost.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <functional>

namespace qc {
namespace {

TEST(Animation, FractionFollowsTheCurveAndRepeats) {
    struct Case {
        const char* name;
        Animation animation;
        double elapsed;
        double low, high; // the fraction lies in [low, high]
        bool finished;
    };
    const Animation ring = Animation::easeOut(1.2).repeatForever(false);
    const Animation swing = Animation::linear(1).repeatForever(true);
    // Curved cases allow a range so that the exact curve is left open. The repeating ones wrap
    // first: 1200 + 0.6 s is a thousand cycles of 1.2 s and half of another. The swing at 1.25 s
    // is a quarter of the way back, so 1 - 0.25 = 0.75.
    const Case cases[] = {
        {"linear half way", Animation::linear(0.25), 0.125, 0.5, 0.5, false},
        {"ease in and out, symmetric", Animation::easeInOut(0.35), 0.175, 0.4999, 0.5001, false},
        {"ease in and out starts slow", Animation::easeInOut(1), 0.25, 0.05, 0.15, false},
        {"ease out starts fast", Animation::easeOut(1), 0.25, 0.35, 0.45, false},
        {"before the start", Animation::easeInOut(1), -1, 0, 0, false},
        {"at the end", Animation::easeInOut(0.25), 0.25, 1, 1, true},
        {"long after", Animation::easeInOut(0.25), 9, 1, 1, true},
        {"no duration", Animation::linear(0), 0, 1, 1, true},
        {"repeating restarts", ring, 1.2 + 0.01, 0, 0.05, false},
        {"repeating never ends", ring, 1200 + 0.6, 0.6, 0.9, false},
        {"autoreversing comes back", swing, 1.25, 0.75, 0.75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double f = c.animation.fraction(c.elapsed);
        // The small slack absorbs rounding where low and high are equal.
        EXPECT_GE(f, c.low - 1e-9);
        EXPECT_LE(f, c.high + 1e-9);
        EXPECT_EQ(c.animation.isFinished(c.elapsed), c.finished);
    }
    // One full cycle later the fraction is the same.
    EXPECT_NEAR(ring.fraction(0.3), ring.fraction(1.2 + 0.3), 1e-9);
}

// The ring as a host that does not draw sees it: where each cycle ends (grown, faded), started only by
// coming on screen while active.
TEST(PulseRing, StartsOnlyWhenItComesOnScreenActive) {
    struct Case {
        const char* name;
        bool activeOnAppear;
        bool pulsing;
    };
    // In the second case active turns true after the ring has appeared, which must not start it.
    for (const Case& c : {Case{"active", true, true}, Case{"inactive, then active", false, false}}) {
        SCOPED_TRACE(c.name);
        SimRunLoop runLoop;
        bool active = c.activeOnAppear;
        const Animation cycle = Animation::easeOut(1.2).repeatForever(false);
        struct Root final : Component {
            std::function<Node()> make;
            Node body() override { return make(); }
        } root;
        // Captures active by reference, so each evaluation passes on its current value.
        root.make = [&] { return Embed<PulseRing>("ring", active, Color::green, 4.0, 8.0, 2.0, cycle); };
        SimHost host(runLoop);
        host.show(root);
        runLoop.runUntilIdle();
        active = true;
        // Assigning a plain variable announces nothing, so the evaluation is asked for by hand.
        host.evaluateNow();

        const Node& ring = host.tree().children.at(0);
        ASSERT_NE(ring.modifier<Scale>(), nullptr);
        EXPECT_DOUBLE_EQ(ring.modifier<Scale>()->x, c.pulsing ? 2.0 : 1.0);
        EXPECT_DOUBLE_EQ(ring.modifier<Opacity>()->value, c.pulsing ? 0.0 : 1.0);
        ASSERT_TRUE(ring.props.animation);
        EXPECT_EQ(*ring.props.animation, cycle);
        // The animated value moves from 0 to 1 once, when the pulse starts; the repeating is left
        // to the animation.
        EXPECT_EQ(ring.props.animationValue, c.pulsing ? 1 : 0);
    }
}

} // namespace
} // namespace qc
