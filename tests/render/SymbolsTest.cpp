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

} // namespace
} // namespace qc::test
