/*
 * Checks what the builder functions and their chained modifiers store in a Node. Settings such as
 * font, tint or a binding land in props, where there is one value for each, while padding,
 * backgrounds, frames, overlays and opacity are appended to an ordered list of modifiers. Most
 * tests read those fields directly. The last two look at whole trees: one counts callback copies
 * to prove that building a tree only moves nodes, and one compares the complete text that dump
 * prints.
 */
#include "kit/Node.h"
#include "kit/Builders.h"
#include "kit/Dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

TEST(NodeTest, StackOfStyledTextCarriesEveryProperty) {
    Node card =
        VStack(8,
               {Text("PRESENT MODE")
                    .font(10, Weight::semibold)
                    .tracking(0.6)
                    .foreground(Color::secondary)
                    .padding(Edges::leading, 4),
                Text("detail").font(11, Weight::semibold, Design::rounded).monospacedDigit().lineLimit(2)},
               HAlign::leading);

    EXPECT_EQ(card.kind, NodeKind::vstack);
    EXPECT_EQ(card.props.spacing, 8);
    EXPECT_EQ(card.props.alignment.horizontal, HAlign::leading);
    ASSERT_EQ(card.children.size(), 2u);

    const Node& title = card.children[0];
    EXPECT_EQ(title.kind, NodeKind::text);
    EXPECT_EQ(title.text, "PRESENT MODE");
    EXPECT_EQ(title.props.font, (Font{10, Weight::semibold, Design::standard}));
    EXPECT_EQ(title.props.tracking, 0.6);
    EXPECT_EQ(title.props.foreground, Color::secondary);
    ASSERT_NE(title.modifier<Padding>(), nullptr);
    // Padding given for one edge leaves the other insets at 0; the leading inset is the second
    // value.
    EXPECT_EQ(title.modifier<Padding>()->insets, (EdgeInsets{0, 4, 0, 0}));

    const Node& detail = card.children[1];
    EXPECT_EQ(detail.props.font, (Font{11, Weight::semibold, Design::rounded}));
    EXPECT_TRUE(detail.props.monospacedDigit);
    EXPECT_EQ(detail.props.lineLimit, 2);
    EXPECT_FALSE(detail.props.foreground.has_value()); // left to inheritance
}

// Modifiers form a list of variants, so the index is the order of application: padding first,
// opacity last. A frame given only a maximum width leaves width unset, which is different from a
// width of 0. If the order changed, std::get would throw on the wrong alternative and fail the
// test.
TEST(NodeTest, ModifiersKeepTheOrderTheyWereApplied) {
    Node capsule = Text("⌘⇧P")
                       .padding(EdgeInsets{4, 8, 4, 8})
                       .background(Capsule().fill(Color::primary.opacity(0.06)))
                       .frame({.maxWidth = kInfinity, .alignment = Alignment::leading})
                       .overlay(Circle().stroke(Color::green.opacity(0.5), 4), Alignment::topTrailing)
                       .opacity(0.4);

    ASSERT_EQ(capsule.modifiers.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<Padding>(capsule.modifiers[0]));
    const auto& background = std::get<BackgroundLayer>(capsule.modifiers[1]);
    EXPECT_EQ(background.content->props.shape.kind, ShapeKind::capsule);
    EXPECT_EQ(background.content->props.fill, Paint{Color::primary.opacity(0.06)});
    const auto& frame = std::get<Frame>(capsule.modifiers[2]);
    EXPECT_EQ(frame.maxWidth, kInfinity);
    EXPECT_FALSE(frame.width.has_value());
    EXPECT_EQ(frame.alignment, Alignment::leading);
    const auto& overlay = std::get<Overlay>(capsule.modifiers[3]);
    EXPECT_EQ(overlay.alignment, Alignment::topTrailing);
    EXPECT_EQ(overlay.content->props.stroke, (Stroke{Color::green.opacity(0.5), 4, false}));
    EXPECT_EQ(std::get<Opacity>(capsule.modifiers[4]).value, 0.4);
}

TEST(NodeTest, ShapeBuildersAndPaints) {
    struct Case {
        const char* name;
        Node node;
        Shape expected;
    };
    const std::vector<Case> cases{
        {"continuous rounded rectangle", RoundedRectangle(12, CornerStyle::continuous),
         Shape{ShapeKind::roundedRectangle, 12, CornerStyle::continuous}},
        {"circular rounded rectangle", RoundedRectangle(7), Shape{ShapeKind::roundedRectangle, 7}},
        {"circle", Circle(), Shape{ShapeKind::circle}},
        {"capsule", Capsule(), Shape{ShapeKind::capsule}},
        {"rectangle", Rectangle(), Shape{ShapeKind::rectangle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.node.kind, NodeKind::shape);
        EXPECT_EQ(c.node.props.shape, c.expected);
    }

    // Opacity multiplies, as on a colour that already has some.
    EXPECT_EQ(Color::orange.opacity(0.5).opacity(0.5), (Color{ColorName::orange, Rgb{}, 0.25}));
    EXPECT_NE(Color::orange, Color::red);

    // Colours given without positions are spread evenly from 0 to 1, so the middle one of three
    // sits at 0.5.
    LinearGradient threeColours({Color::red, Color::orange, Color::blue}, UnitPoint::leading,
                                UnitPoint::trailing);
    ASSERT_EQ(threeColours.stops.size(), 3u);
    EXPECT_EQ(threeColours.stops[0], (GradientStop{Color::red, 0}));
    EXPECT_EQ(threeColours.stops[1], (GradientStop{Color::orange, 0.5}));
    EXPECT_EQ(threeColours.stops[2], (GradientStop{Color::blue, 1}));
    EXPECT_EQ(threeColours.start, UnitPoint::leading);
    EXPECT_EQ(Capsule().fill(threeColours).props.fill, Paint{threeColours});
}

TEST(NodeTest, ControlsCarryTheirBindingsActionsAndStyles) {
    bool on = true;
    int clicks = 0;
    Node toggle = Toggle("Privacy Mode", Binding<bool>{[&] { return on; }, [&](bool v) { on = v; }})
                      .tint(Color::green)
                      .labelsHidden()
                      .controlSize(ControlSize::small)
                      .toggleStyle(ToggleStyle::switchStyle);
    EXPECT_EQ(toggle.text, "Privacy Mode");
    EXPECT_TRUE(toggle.props.isOn.get());
    // Writing through the stored binding must change the test's own variable, which shows that the
    // node holds no separate copy of the state.
    toggle.props.isOn.set(false);
    EXPECT_FALSE(on);
    EXPECT_EQ(toggle.props.tint, Color::green);
    EXPECT_TRUE(toggle.props.labelsHidden);
    EXPECT_EQ(toggle.props.controlSize, ControlSize::small);

    Node resume = Button("Resume", [&] { ++clicks; }).keyboardShortcut(KeyboardShortcut::defaultAction);
    Node labelled = Button(Image("power").font(12, Weight::semibold), [&] { ++clicks; })
                        .buttonStyle(ButtonStyle::plain)
                        .help("Quit")
                        .accessibilityLabel("Quit");
    // The actions are called straight from props, so this checks only that they were stored;
    // finding the button and honouring a disabled state are covered by the Inspector tests.
    resume.props.action();
    labelled.props.action();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(resume.props.keyboardShortcut, KeyboardShortcut::defaultAction);
    ASSERT_EQ(labelled.children.size(), 1u);
    EXPECT_EQ(labelled.children[0].props.symbol, "power");
    EXPECT_EQ(labelled.props.buttonStyle, ButtonStyle::plain);

    Node menu = Menu("Pause…", {Button("15 minutes", [] {}), Divider(), Button("1 hour", [] {})})
                    .menuStyle(MenuStyle::borderlessButton)
                    .fixedSize();
    EXPECT_EQ(menu.kind, NodeKind::menu);
    // The divider counts as a child, next to the two buttons. Calling fixedSize without arguments
    // fixes both axes.
    EXPECT_EQ(menu.children.size(), 3u);
    EXPECT_TRUE(menu.props.fixedWidth && menu.props.fixedHeight);
}

// The first function yields the key and the second the row. A key that is not a string is turned
// into text, so 42 becomes the id 42 in string form. A false When still yields a node, of kind
// empty, so the siblings after it keep their positions, and its builder is not called.
TEST(NodeTest, ForEachGivesEveryRowItsIdAndWhenKeepsAPlace) {
    const std::vector<std::string> names{"Slack", "Mail"};
    auto rows = ForEach(
        names, [](const std::string& n) { return n; }, [](const std::string& n) { return Text(n); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].props.id, "Mail");
    EXPECT_EQ(rows[1].text, "Mail");

    const std::vector<int> numbers{7, 42};
    auto numbered = ForEach(
        numbers, [](int n) { return n; }, [](int) { return Divider(); });
    EXPECT_EQ(numbered[1].props.id, "42");

    EXPECT_EQ(When(false, [] { return Text("never built"); }).kind, NodeKind::empty);
    EXPECT_EQ(When(true, Text("shown")).text, "shown");
}

// Counts the copies made of it: a node that holds one in a callback is copied whole exactly when the
// callback is.
struct CopyCounter {
    // Points at the test's counter, which all copies share, so a copy made deep inside a tree is
    // still counted. The counter must outlive every node that holds one of these.
    int* copies;
    explicit CopyCounter(int* count) : copies(count) {}
    CopyCounter(const CopyCounter& other) : copies(other.copies) { ++*copies; }
    // A move passes the pointer on and counts nothing. Being noexcept matters because a container
    // such as std::vector, when it grows, may copy elements whose move could throw.
    CopyCounter(CopyCounter&&) noexcept = default;
    // With assignment deleted, a copy can be made only through the counting constructor.
    CopyCounter& operator=(const CopyCounter&) = delete;
    CopyCounter& operator=(CopyCounter&&) = delete;
    ~CopyCounter() = default;
    // Does nothing; it only makes the counter callable, so that onTap accepts it.
    void operator()() const {}
};

// Elements of a std::initializer_list are const and cannot be moved from, so a builder that took
// its children through a plain list of nodes would copy them and fail here. The tree mixes braced
// children, ForEach, When, a background and an overlay so that each of these routes is covered.
TEST(NodeTest, BuildingATreeMovesEveryNodeIntoItsParent) {
    int copies = 0;
    const auto chip = [&copies](const std::string& name) {
        return Text(name)
            .onTap(CopyCounter(&copies))
            .padding(4)
            .background(Capsule().onTap(CopyCounter(&copies)));
    };
    const std::vector<std::string> names{"Slack", "Mail", "Chat"};
    // A named node must be passed on with std::move below; otherwise the bell's callback would be
    // copied once.
    Node header = HStack(8, {Image("bell").font(12).onTap(CopyCounter(&copies)), Spacer()});
    Node card = VStack(8,
                       {std::move(header), chip("first"),
                        FlowLayout(6, ForEach(
                                          names, [](const std::string& n) { return n; }, chip)),
                        When(true, [&] { return chip("last"); })},
                       HAlign::leading)
                    .padding(12)
                    .overlay(RoundedRectangle(12).onTap(CopyCounter(&copies)));
    EXPECT_EQ(copies, 0) << "a node was copied on its way into the tree";
    ASSERT_EQ(card.children.size(), 4u);
    EXPECT_EQ(card.children[2].children.size(), 3u);

    const Node copy = card; // the counter does see a copy: one per callback in the tree
    // Each chip holds two counters, one on its text and one on its background capsule. Five chips
    // give 10, and the bell and the card's overlay add one each, making 12. The total also shows
    // that copying a node copies its background and overlay content too.
    EXPECT_EQ(copies, 12);
    EXPECT_EQ(copy.children[2].children[1].text, "Mail");
}

TEST(NodeTest, DumpShowsOneNodePerLineWithSettingsAndModifiers) {
    Node tree =
        HStack(10, {ZStack({RoundedRectangle(7, CornerStyle::continuous).fill(Color::blue.opacity(0.16)),
                            Image("desktopcomputer").font(12, Weight::semibold).foreground(Color::blue)})
                        .frame(26, 26),
                    Text("Hide \"Icons\"").font(12.5, Weight::medium), Spacer(),
                    Toggle("Hide", Binding<bool>::constant(true)).labelsHidden().disabled()})
            .padding(Edges::vertical, 4)
            .background(Color::red);
    // Children are indented by two spaces for each level. Settings follow the kind, and modifiers
    // come after the bar. Quotes inside a text are escaped, only the padded edges are listed, and
    // the background's content is printed after the children under its own prefix. A plain colour
    // as background shows up as a filled rectangle.
    EXPECT_EQ(dump(tree), "hstack spacing=10 | padding(t4,b4) background\n"
                          "  zstack | frame(w=26 h=26)\n"
                          "    shape roundedRectangle(r=7,continuous) fill=blue@0.16\n"
                          "    image symbol=desktopcomputer font=12/semibold fg=blue\n"
                          "  text \"Hide \\\"Icons\\\"\" font=12.5/medium\n"
                          "  spacer\n"
                          "  toggle \"Hide\" on=true labelsHidden disabled\n"
                          "  background: shape rectangle fill=red\n");
}

} // namespace
} // namespace qc
