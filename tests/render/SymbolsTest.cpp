#include "RenderFixture.h"

#include "adapters/qt/Symbols.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"

#include <QImage>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace qc::test {
namespace {

void collectSymbols(const Node& node, std::set<std::string>& symbols) {
    if (node.kind == NodeKind::image) symbols.insert(node.props.symbol);
    for (const Modifier& modifier : node.modifiers) {
        if (const auto* layer = std::get_if<BackgroundLayer>(&modifier))
            collectSymbols(*layer->content, symbols);
        if (const auto* layer = std::get_if<Overlay>(&modifier)) collectSymbols(*layer->content, symbols);
    }
    for (const Node& child : node.children)
        collectSymbols(child, symbols);
}

int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

// Every symbol the popover shows, with Privacy Mode off and on, and every icon of the stored blur
// rules, has a drawing of its own.
TEST(Symbols, EverySymbolTheViewsNameIsDrawn) {
    std::set<std::string> names;
    {
        SimPlatform sim;
        ComposedServices services(sim.platform());
        AppState& state = AppState::shared();
        PopoverView view(state);
        SimHost host(sim.runLoop);
        host.show(view);
        collectSymbols(host.tree(), names);
        state.isPrivacyActive = true;
        sim.runLoop.runUntilIdle();
        collectSymbols(host.tree(), names);
        for (const AppBlurRule& rule : AppState::defaultBlurRules())
            names.insert(rule.iconName);
    }
    EXPECT_GT(names.size(), 10u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Symbols::has(QString::fromStdString(name)));
        const QImage glyph = Symbols::image(QString::fromStdString(name), Qt::black, Weight::regular, 24);
        EXPECT_GT(inkedPixels(glyph), 24);
    }
}

TEST(Symbols, AreDrawnInTheColourAskedAndAnUnknownNameGetsTheNeutralGlyph) {
    const QImage known =
        Symbols::image(QStringLiteral("shield.fill"), QColor(255, 0, 0), Weight::regular, 24);
    const QImage unknown =
        Symbols::image(QStringLiteral("no.such.symbol"), QColor(255, 0, 0), Weight::regular, 24);
    EXPECT_FALSE(Symbols::has(QStringLiteral("no.such.symbol")));
    EXPECT_GT(inkedPixels(unknown), 24);
    EXPECT_NE(known, unknown);
    // The centre of the filled shield is the colour asked for.
    EXPECT_EQ(known.pixelColor(12, 12), QColor(255, 0, 0));
    // A heavier weight draws thicker strokes.
    EXPECT_GT(inkedPixels(Symbols::image(QStringLiteral("power"), Qt::black, Weight::bold, 24)),
              inkedPixels(Symbols::image(QStringLiteral("power"), Qt::black, Weight::light, 24)));
}

// Of the pixels a black drawing on white inks, the share that are neither white nor nearly black: its
// edges. A drawing enlarged from a smaller picture has edges twice as wide, all of them soft.
double softShare(const QImage& image) {
    int inked = 0;
    int soft = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int gray = qGray(image.pixel(x, y));
            if (gray > 215) continue;
            ++inked;
            if (gray > 40) ++soft;
        }
    }
    return inked ? static_cast<double>(soft) / inked : 0;
}

// A picture at scale 2 draws symbols, and what a drawing modifier draws, with twice the pixels: as sharp
// as at scale 1, not the scale-1 picture enlarged.
TEST(Symbols, ArePaintedAtThePicturesOwnScale) {
    struct Case {
        const char* name;
        Node view;
    };
    auto glyph = [] { return Image("power").font(20, Weight::semibold).foreground(Color::black); };
    const std::vector<Case> cases{
        {"a symbol", glyph()},
        {"a symbol under a shadow", glyph().shadow(Color::black.opacity(0.3), 1, 0, 1)},
        {"a symbol faded", glyph().opacity(0.95)},
        {"a symbol in a small label", Image("keyboard").font(9, Weight::semibold).foreground(Color::black)},
        {"a hard shadow of a shape", Circle().fill(Color::black).frame(20, 20).shadow(Color::black, 0, 3, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node view = HStack({Node(c.view)}).padding(8).background(Color::white);
        const QImage sharp = renderToImage(view, 60, RenderOptions{Appearance::light, 2});
        const QImage small = renderToImage(view, 60, RenderOptions{Appearance::light, 1});
        ASSERT_EQ(sharp.size(), small.size() * 2);
        // Enlarged smoothly its edges grow softer; enlarged pixel by pixel they stay as soft as at scale 1.
        // Drawn at scale 2, they are about half as many among the inked pixels.
        const QImage enlarged = small.scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(softShare(sharp), 0.75 * softShare(enlarged))
            << "scale 2: " << softShare(sharp) << ", scale 1 enlarged: " << softShare(enlarged);
        EXPECT_LT(softShare(sharp), 0.75 * softShare(small))
            << "scale 2: " << softShare(sharp) << ", scale 1: " << softShare(small);
    }
}

} // namespace
} // namespace qc::test
