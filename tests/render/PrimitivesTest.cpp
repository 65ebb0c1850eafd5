/*
 * Checks that the kit's node tree is drawn and laid out properly by its Qt widgets. One sample
 * tree feeds the first three tests: the first walks it as plain data to prove it complete, so that
 * the other two, which render it to a PNG and measure its texts, cover the whole kit. The last two
 * work on small cases with known numbers, a flow of four shapes and a bare scroll widget. Geometry
 * and pixels are read only after a layout pass, through grabWidget or settleWidgets, since widgets
 * have no settled size before it.
 */
#include "RenderFixture.h"

#include "adapters/qt/ControlWidgets.h"
#include "adapters/qt/GraphicWidgets.h"
#include "adapters/qt/TextWidget.h"
#include "kit/Builders.h"

#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace qc::test {
namespace {

// One of everything the kit can say: every kind of node, every modifier, the text styles, the shapes
// and paints, the control styles.
struct Sample {
    // State behind the bindings that tree() hands out. A control writes back into these fields
    // through a captured this, so a Sample has to outlive each tree and host made from it; the
    // tests declare it first, which destroys it last.
    bool on = true;
    bool checked = false;
    bool expanded = true;
    bool infoShown = false;
    std::string email = "me@example.com";
    std::string kind = "bug";
    std::string notes = "Two lines\nof notes";

    // Builds a new tree on each call, reading the bound values through the getters rather than
    // copying them in. The closures point at this very object, so the tree of a copied Sample
    // would write to the copy and not to the first.
    Node tree() {
        // Padding is applied before the background, so the capsule is laid behind the padded label
        // and not just behind its letters. The nine chips made with it go to the FlowLayout
        // further down, where they need more than one row at the tested widths only if their
        // labels fill the first.
        auto chip = [](const std::string& label, Color tint) {
            return Text(label)
                .font(11, Weight::medium)
                .foreground(tint)
                .padding(EdgeInsets{3, 8, 3, 8})
                .background(Capsule().fill(tint.opacity(0.16)));
        };
        // A new node kind or a new alternative of Modifier needs an example somewhere in this
        // tree, or SampleHasEveryKindAndModifier fails. The other tests then draw and measure it
        // without further work.
        return VStack(
                   10,
                   {HStack(
                        10,
                        {ZStack({Circle().fill(Color::green.opacity(0.18)).frame(40, 40),
                                 Image("shield.lefthalf.filled")
                                     .font(17, Weight::semibold)
                                     .foreground(Color::green)}),
                         VStack(3,
                                {Text("Privacy Mode Active").font(14, Weight::bold).foreground(Color::green),
                                 Text("A secondary line that wraps onto more lines when the card is narrow.")
                                     .font(11)
                                     .foreground(Color::secondary)
                                     .fixedSize(false, true)},
                                HAlign::leading),
                         Spacer(8),
                         Toggle("Privacy Mode",
                                Binding<bool>{[this] { return on; }, [this](bool v) { on = v; }})
                             .toggleStyle(ToggleStyle::switchStyle)
                             .tint(Color::green)
                             .labelsHidden()})
                        .padding(14)
                        .background(
                            RoundedRectangle(14, CornerStyle::continuous).fill(Color::green.opacity(0.1)))
                        .overlay(RoundedRectangle(14, CornerStyle::continuous)
                                     .stroke(Color::green.opacity(0.35), 1)),
                    Divider().opacity(0.4),
                    HStack({Text("0123 mono").font(11, Weight::regular, Design::monospaced),
                            Text("⌘⇧P rounded").font(11, Weight::semibold, Design::rounded),
                            Text("TRACKED")
                                .font(10, Weight::semibold)
                                .tracking(0.6)
                                .foreground(Color::secondary),
                            Text("digits 10:05").monospacedDigit().foreground(Color::tertiary),
                            Text("serif").font(12, Weight::light, Design::serif)}),
                    ZStack({RoundedRectangle(10, CornerStyle::continuous)
                                .fill(LinearGradient({Color::blue, Color::indigo}, UnitPoint::leading,
                                                     UnitPoint::trailing)),
                            Text("Gradient fill").font(12, Weight::semibold).foreground(Color::white)})
                        .frame(Frame{.height = 34}),
                    HStack(6, {Circle().fill(Color::red).frame(16, 16),
                               Capsule().stroke(Color::orange, 2).frame(40, 16),
                               Ellipse().fill(Color::teal).frame(30, 16),
                               Rectangle().fill(Color::purple.opacity(0.5)).frame(16, 16),
                               RoundedRectangle(4).strokeBorder(Color::gray, 1).frame(16, 16),
                               Image("no.such.symbol").foreground(Color::brown),
                               Image("moon.fill").foreground(Color::indigo)}),
                    HStack(6,
                           {Text("faded").opacity(0.5),
                            Text("clipped").padding(4).background(Color::orange.opacity(0.3)).cornerRadius(6),
                            Text("moved").offset(0, -3),
                            Text("shadow")
                                .padding(3)
                                .background(Color::windowBackground)
                                .shadow(Color::black.opacity(0.3), 2, 0, 1),
                            Text("scaled").scaleEffect(0.8)}),
                    HStack({Button("Bordered", [] {}).buttonStyle(ButtonStyle::bordered),
                            Button("Default", [] {}).keyboardShortcut(KeyboardShortcut::defaultAction),
                            Button("Prominent", [] {})
                                .buttonStyle(ButtonStyle::borderedProminent)
                                .tint(Color::orange),
                            Button("Plain", [] {}).buttonStyle(ButtonStyle::plain),
                            Button("Link", [] {}).buttonStyle(ButtonStyle::link),
                            Button("Small", [] {}).controlSize(ControlSize::small)}),
                    HStack(
                        {Toggle("Check box",
                                Binding<bool>{[this] { return checked; }, [this](bool v) { checked = v; }}),
                         Toggle("Small switch", Binding<bool>::constant(false))
                             .toggleStyle(ToggleStyle::switchStyle)
                             .controlSize(ControlSize::small),
                         Menu("Menu", {Button("One", [] {}), Divider(), Menu("More", {Button("Two", [] {})})})
                             .menuStyle(MenuStyle::borderlessButton),
                         Popover(
                             Image("info.circle").foreground(Color::secondary),
                             Binding<bool>{[this] { return infoShown; }, [this](bool v) { infoShown = v; }},
                             Edges::trailing, [] { return Text("In a popover").padding(10); })}),
                    HStack({Picker("Kind",
                                   Binding<std::string>{[this] { return kind; },
                                                        [this](std::string v) { kind = v; }},
                                   {Text("Bug").tag("bug"), Text("Idea").tag("idea")})
                                .pickerStyle(PickerStyle::segmented),
                            Picker("Menu", Binding<std::string>::constant("a"),
                                   {Text("A").tag("a"), Text("B").tag("b")})
                                .labelsHidden()}),
                    TextField("E-mail", Binding<std::string>{[this] { return email; },
                                                             [this](std::string v) { email = v; }}),
                    TextEditor(
                        Binding<std::string>{[this] { return notes; }, [this](std::string v) { notes = v; }})
                        .frame(Frame{.height = 44}),
                    DisclosureGroup(
                        "Details",
                        Binding<bool>{[this] { return expanded; }, [this](bool v) { expanded = v; }},
                        {Text("Shown while expanded").foreground(Color::secondary)}),
                    ScrollView(VStack(4, ForEach(
                                             std::vector<int>{1, 2, 3, 4, 5, 6}, [](int i) { return i; },
                                             [](int i) { return Text("Row " + std::to_string(i)); })),
                               Axis::vertical, true)
                        .frame(Frame{.height = 48}),
                    List({Text("List row one"), Text("List row two")}).frame(Frame{.height = 44}),
                    FlowLayout(6, {chip("blue", Color::blue), chip("purple", Color::purple),
                                   chip("teal", Color::teal), chip("orange", Color::orange),
                                   chip("green", Color::green), chip("red", Color::red),
                                   chip("gray", Color::gray), chip("brown", Color::brown),
                                   chip("accent", Color::accent)}),
                    HStack({Text("Disabled").disabled(), Text("With a tip").help("A tip"),
                            Text("Trailing, limited to one line that is far too long to fit")
                                .lineLimit(1)
                                .frame(Frame{.maxWidth = kInfinity, .alignment = Alignment::trailing})}),
                    WebPage("https://example.com/page").frame(Frame{.height = 28}),
                    Empty(),
                    HStack({ProgressView().controlSize(ControlSize::small), ProgressView(),
                            Text("{\"selectable\": true}")
                                .font(11, Weight::regular, Design::monospaced)
                                .textSelection(),
                            Sheet(Binding<bool>::constant(false), [] { return Text("Never shown"); })}),
                    Embed<Scene>("inner", std::function<Node()>([] { return Text("Embedded component"); }))},
                   HAlign::leading)
            .padding(16);
    }
};

// Walks the tree depth first and gathers the kinds seen and, for modifiers, the index of the
// variant alternative each one holds. Both sets are added to and never cleared, so one pair can
// serve the whole recursion. It follows nodes already in the tree and calls no content function,
// such as those given to Popover, Sheet or Embed.
void collectKinds(const Node& node, std::set<NodeKind>& kinds, std::set<std::size_t>& modifiers) {
    kinds.insert(node.kind);
    for (const Modifier& modifier : node.modifiers) {
        modifiers.insert(modifier.index());
        // A background or an overlay holds a whole node of its own that isn't among the children.
        // Without these two descents a shape used only as a backdrop, such as the capsule behind a
        // chip, would be missed. get_if gives null for other alternatives, so at most one of the
        // two branches runs for a modifier.
        if (const auto* layer = std::get_if<BackgroundLayer>(&modifier))
            collectKinds(*layer->content, kinds, modifiers);
        if (const auto* layer = std::get_if<Overlay>(&modifier))
            collectKinds(*layer->content, kinds, modifiers);
    }
    for (const Node& child : node.children)
        collectKinds(child, kinds, modifiers);
}

// Guards the sample itself: the rendering tests below can only speak for the kinds and modifiers
// that occur in it. No host is needed, as the tree is inspected before anything evaluates or draws
// it.
TEST(Primitives, SampleHasEveryKindAndModifier) {
    Sample sample;
    std::set<NodeKind> kinds;
    std::set<std::size_t> modifiers;
    collectKinds(sample.tree(), kinds, modifiers);
    // Counts from 0 up to component, which relies on the enumerators being consecutive and
    // component being the last. A kind added after it would not be looked for, so new ones belong
    // before it.
    for (int k = 0; k <= static_cast<int>(NodeKind::component); ++k)
        EXPECT_TRUE(kinds.contains(static_cast<NodeKind>(k))) << name(static_cast<NodeKind>(k));
    // Indices run from 0 to one less than the number of alternatives and a set keeps each once, so
    // the sizes agree only when each alternative was met. Ten paddings still count as one.
    EXPECT_EQ(modifiers.size(), std::variant_size_v<Modifier>);
}

// Goes the whole way to a file and reads it back, so that the drawing, the scaling and the written
// PNG are all covered by the checks on the loaded image.
TEST(Primitives, RenderToPngInEitherAppearance) {
    struct Case {
        const char* name;
        Appearance appearance;
        // Image pixels per unit of layout: the width stays 420 in layout terms, and scale 2 makes
        // the picture 840 pixels wide.
        double scale;
    };
    // Light is paired with scale 1 and dark with scale 2, so both appearances and both scales are
    // covered in two renders. The heights must exceed 400 and 800 pixels respectively.
    for (const Case& c : {Case{"light", Appearance::light, 1}, Case{"dark", Appearance::dark, 2}}) {
        SCOPED_TRACE(c.name);
        Sample sample;
        const std::string path = outputPath(std::string("primitives-") + c.name + ".png");
        // Fatal on failure, because a picture left by an earlier run could otherwise be loaded
        // from the same path and pass the checks.
        ASSERT_TRUE(renderToPng(sample.tree(), path, 420, {c.appearance, c.scale}));
        QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), static_cast<int>(420 * c.scale));
        EXPECT_GT(image.height(), static_cast<int>(400 * c.scale));
        // Something is drawn on the background: more than a handful of colours.
        std::set<QRgb> colours;
        // Every third pixel in both directions is enough for counting colours and costs about a
        // ninth of the reads: 140 samples per row at a width of 420.
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        }
        // A blank picture would give a single colour, whereas the gradient and the smoothed edges
        // of text and shapes give many. The bound is a floor against an empty drawing, not a
        // measure of its quality.
        EXPECT_GT(colours.size(), 50u);
    }
}

// However narrow the window, a text is never given less height than its lines need at the width it got.
TEST(Primitives, TextIsNeverCutShort) {
    // 420 is the width the PNG test uses; 380 takes 40 more away, so that texts which just fitted
    // have to wrap or shrink.
    for (int width : {420, 380}) {
        SCOPED_TRACE(width);
        Sample sample;
        SimRunLoop runLoop;
        Scene scene([&] { return sample.tree(); });
        QtHost host(runLoop);
        host.show(scene);
        // Called for its layout pass at this width; the picture is dropped. Measuring the texts
        // before it would compare heights that were never assigned for this width.
        grabWidget(*host.widget(), width);
        for (TextWidget* text : widgetsOf<TextWidget>(*host.widget())) {
            // Layouts pass over hidden widgets, so the geometry of one says nothing about the room
            // a shown text gets.
            if (!text->isVisible()) continue;
            SCOPED_TRACE(text->text().toStdString());
            // The height of a wrapping text depends on the width it was given, so it is asked at
            // its actual width. A text that doesn't trade width for height is held to its size
            // hint instead.
            const int needed =
                text->hasHeightForWidth() ? text->heightForWidth(text->width()) : text->sizeHint().height();
            EXPECT_GE(text->height(), needed);
        }
    }
}

// Qt places a flow's children as the kit's placement says: wrapping behind the gap, rows aligned at their
// top, and a child wider than the row on a row of its own at its full width.
TEST(Primitives, FlowPlacesItsChildrenByTheKitsPlacement) {
    // Sizes are chosen to sit on the edges of the rule at a width of 200 and a gap of 6. The
    // second would start at 97 + 6 = 103 and end at 201, one pixel too far, so it wraps to y = 20
    // + 6 = 26. The third starts at 98 + 6 = 104 and ends at 134, so it stays. The fourth, 260
    // wide, goes to y = 26 + 18 + 6 = 50 and isn't squeezed to 200.
    SimRunLoop runLoop;
    Scene scene([] {
        return FlowLayout(6, {Rectangle().fill(Color::red).frame(97, 20),
                              Rectangle().fill(Color::red).frame(98, 18),
                              Rectangle().fill(Color::red).frame(30, 10),
                              Rectangle().fill(Color::red).frame(260, 22)})
            .frame(Frame{.width = 200, .alignment = Alignment::topLeading});
    });
    QtHost host(runLoop);
    host.show(scene);
    grabWidget(*host.widget(), 200);
    const auto shapes = widgetsOf<ShapeWidget>(*host.widget());
    // Fatal, since shapes[0] and the loop over the expected rectangles index by this count.
    // Matching by index also relies on the widgets being found in the order of the flow's
    // children.
    ASSERT_EQ(shapes.size(), 4u);
    // Positions are taken relative to the first shape, so margins between the window and the flow
    // don't enter into the expected numbers.
    const QPoint origin = shapes[0]->mapTo(host.widget(), QPoint(0, 0));
    const std::vector<QRect> expected{{0, 0, 97, 20}, {0, 26, 98, 18}, {104, 26, 30, 10}, {0, 50, 260, 22}};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect placed(shapes[i]->mapTo(host.widget(), QPoint(0, 0)) - origin, shapes[i]->size());
        EXPECT_EQ(placed, expected[i]);
    }
}

// A scroller is a slim rounded handle over a clear track, without arrows: 9 px thick, the handle inset
// 2 px and drawn in the appearance's ink, at the top of the track at the start and at its foot at the end.
TEST(Primitives, ScrollersAreSlimHandlesOverAClearTrack) {
    // The widget is built without a host, so the appearance is handed straight to setAxis; each
    // round starts with a new one, at the start of its track.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::light ? "light" : "dark");
        ScrollWidget scroll;
        scroll.setAxis(Axis::vertical, true, appearance);
        auto* content = new QWidget;
        // Ten times the height of the scroll widget, so there is something to scroll and the
        // handle is short enough to leave the middle of the track free at both ends.
        content->setMinimumHeight(1000);
        scroll.setContent(content);
        // Lets show() make the widget visible to Qt, with layout and painting, while no window
        // appears on the desktop. It has to be set before show().
        scroll.setAttribute(Qt::WA_DontShowOnScreen);
        scroll.resize(200, 100);
        scroll.show();
        settleWidgets();
        QScrollBar* bar = scroll.verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->width(), 9);
        const QPoint at = bar->mapTo(&scroll, QPoint(0, 0));
        // The middle of the bar, 4 px in from its left edge at a thickness of 9, which is clear of
        // the handle's 2 px inset and of its rounded sides. Widget coordinates are used directly
        // as image pixels, which holds at a device pixel ratio of 1.
        const int x = at.x() + bar->width() / 2;
        const int top = at.y();
        const int foot = at.y() + bar->height();
        // Grabs a new picture on each call, so it sees the bar's present position. The probes
        // mirror each other: top + 4 is the fifth row from the top and foot - 5 the fifth from the
        // bottom, both past the 2 px inset and inside the handle when it rests there. The middle
        // of the track serves as the colour without a handle, so no ink colour needs to be written
        // down here.
        const auto column = [&] {
            const QImage image = scroll.grab().toImage();
            // Whether the handle's ink shows at the top and at the foot of the track.
            const QRgb track = image.pixel(x, (top + foot) / 2);
            return std::pair{image.pixel(x, top + 4) != track, image.pixel(x, foot - 5) != track};
        };
        EXPECT_EQ(column(), std::pair(true, false)) << "at the start";
        // Same widget, other end: the handle must have left the top as well as reached the foot,
        // hence both halves of the pair are compared.
        bar->setValue(bar->maximum());
        EXPECT_EQ(column(), std::pair(false, true)) << "at the end";
        const QImage image = scroll.grab().toImage();
        // With the bar at its end, the handle's inset still leaves the last row of the track bare.
        // That row must match the content's backdrop, 20 px to the left of the bar's middle; an
        // arrow button or a painted track would show up as a different colour.
        EXPECT_EQ(image.pixel(x, foot - 1), image.pixel(x - 20, (top + foot) / 2)) << "no arrow, no track";
    }
}

} // namespace
} // namespace qc::test
