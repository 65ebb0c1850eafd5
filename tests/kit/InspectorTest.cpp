/*
 * Drives the Inspector over small node trees: queries find nodes, and taps, toggles, hovers,
 * typing and menu choices run the callbacks those nodes hold. The callbacks write to fixture
 * fields or test locals, which the tests then check. A tree is a snapshot: conditions read while
 * it is built stay as they were, whereas bindings read and write the live variable. State that
 * shapes a tree must therefore be set before building it, and the popover test builds a second
 * tree after its tap.
 */
#include "kit/Inspector.h"
#include "kit/Builders.h"
#include "kit/Dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

// A small popover-like tree: a checklist row disabled with a tool tip while another setting is on, a
// master switch, a button with a symbol label, a menu, and a hover-tracking card.
class InspectorTest : public ::testing::Test {
protected:
    // Takes value by reference because the switch's binding reads and writes the caller's
    // variable, which must outlive the node. The disabled flag and tool tip sit on the whole row,
    // not on the switch, so tests can check that the switch inherits both.
    Node row(const std::string& title, bool& value, bool rowDisabled, std::string tip) {
        return HStack(10, {Image("desktopcomputer"), Text(title).font(12.5, Weight::medium), Spacer(),
                           Toggle(title,
                                  Binding<bool>{[&value] { return value; }, [&value](bool v) { value = v; }})
                               .labelsHidden()})
            .disabled(rowDisabled)
            .help(std::move(tip))
            .id("row." + title);
    }

    // The first row's disabled flag and tool tip are settled from widgets while the tree is built,
    // so a test that wants that row disabled sets widgets before calling this. The callbacks
    // capture the fixture and change its fields later, when they run.
    Node tree() {
        return VStack(
            14,
            {Text("Quietcurtain").font(15, Weight::bold),
             VStack(2, {row("Hide Desktop Icons", icons, widgets, widgets ? "Hidden anyway" : ""), Divider(),
                        row("Hide Widgets", widgets, false, "")})
                 .foreground(Color::secondary),
             Button(Image("power"), [this] { ++quits; }).help("Quit Quietcurtain").accessibilityLabel("Quit"),
             Menu("Pause…", {Button("15 minutes", [this] { chosen.push_back("15"); }),
                             Button("1 hour", [this] { chosen.push_back("60"); }).disabled()}),
             VStack({Text("Card title"), Text("tap to fix")})
                 .onHover([this](bool inside) {
                     hovers.push_back(std::string("card ") + (inside ? "in" : "out"));
                 })
                 .onTap([this] { ++cardTaps; })
                 .background(RoundedRectangle(10).fill(Color::orange.opacity(0.1)))
                 .overlay(Text("badge").onHover([this](bool inside) {
                     hovers.push_back(std::string("badge ") + (inside ? "in" : "out"));
                 }))});
    }

    bool icons = false;
    bool widgets = false;
    int quits = 0;
    int cardTaps = 0;
    std::vector<std::string> chosen;
    // Entries are appended as the handlers run, so a test can check their order as well as their
    // number.
    std::vector<std::string> hovers;
};

TEST_F(InspectorTest, FindsNodesByEveryKindOfQuery) {
    const Node root = tree();
    Inspector in(root);
    struct Case {
        const char* name;
        Query query;
        NodeKind kind;
    };
    // The title Hide Widgets belongs to both the row's text and the toggle after it. The text
    // comes first in the tree, so the plain text query returns it, and reaching the toggle takes a
    // predicate on the kind.
    const std::vector<Case> cases{
        {"text, first in document order", Query::text("Hide Widgets"), NodeKind::text},
        {"id", Query::id("row.Hide Widgets"), NodeKind::hstack},
        {"tool tip", Query::help("Quit Quietcurtain"), NodeKind::button},
        {"accessibility label", Query::label("Quit"), NodeKind::button},
        {"a hidden title still names the toggle",
         Query::where([](const Node& n) { return n.kind == NodeKind::toggle && n.text == "Hide Widgets"; }),
         NodeKind::toggle},
        {"symbol", Query::symbol("power"), NodeKind::image},
        {"text in an overlay", Query::text("badge"), NodeKind::text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Node* found = in.find(c.query);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->kind, c.kind);
    }
    EXPECT_EQ(in.find(Query::text("nowhere")), nullptr);
    EXPECT_EQ(in.findAll(Query::kind(NodeKind::toggle)).size(), 2u);
    EXPECT_EQ(in.findAll(Query::label("Hide Widgets")).size(), 2u) << "the row's text and its switch";
}

// The overlay's badge comes last, after the card's own children. Each row gives its title once,
// although its switch carries the same title, because the switch's label is hidden.
TEST_F(InspectorTest, TextsAreInDocumentOrderWithoutHiddenTitlesOrMenuItems) {
    const Node root = tree();
    EXPECT_EQ(Inspector(root).texts(),
              (std::vector<std::string>{"Quietcurtain", "Hide Desktop Icons", "Hide Widgets", "Pause…",
                                        "Card title", "tap to fix", "badge"}));
}

// With widgets on, the first row is built disabled. Flipping the second switch writes false to
// widgets, and isOn then reports false from the same tree because it reads through the binding.
TEST_F(InspectorTest, TogglesFlipThroughTheirBindingUnlessDisabledFromAbove) {
    widgets = true;
    const Node root = tree();
    Inspector in(root);
    const Query iconsSwitch = Query::label("Hide Desktop Icons");

    EXPECT_EQ(in.isOn(iconsSwitch), false);
    EXPECT_TRUE(in.isDisabled(iconsSwitch)) << "the row is disabled, and with it its switch";
    EXPECT_EQ(in.help(iconsSwitch), "Hidden anyway") << "the row's tool tip covers the switch";
    EXPECT_FALSE(in.toggle(iconsSwitch));
    EXPECT_FALSE(icons);

    EXPECT_FALSE(in.isDisabled(Query::label("Hide Widgets")));
    EXPECT_EQ(in.help(Query::label("Hide Widgets")), "");
    EXPECT_TRUE(in.toggle(Query::label("Hide Widgets")));
    EXPECT_FALSE(widgets);
    EXPECT_EQ(in.isOn(Query::label("Hide Widgets")), false);
    EXPECT_FALSE(in.toggle(Query::text("Quietcurtain"))) << "not a toggle";
}

// The two taps on the quit button start from different nodes, the image inside it and the button
// itself, and run the same action, so quits is 2. That it is still 2 at the end shows that neither
// disabled button ran, whether the flag was on the button or on the stack around it.
TEST_F(InspectorTest, TapRunsTheNearestActionAndRespectsDisabled) {
    const Node root = tree();
    Inspector in(root);

    EXPECT_TRUE(in.tap(Query::symbol("power"))) << "a click on a button's label clicks the button";
    EXPECT_TRUE(in.tap(Query::label("Quit")));
    EXPECT_EQ(quits, 2);
    EXPECT_TRUE(in.tap(Query::text("tap to fix"))) << "the card's tap handler takes clicks in its gaps";
    EXPECT_EQ(cardTaps, 1);
    EXPECT_FALSE(in.tap(Query::text("Quietcurtain")));

    Node disabled = Button("Send", [this] { ++quits; }).disabled();
    Node wrapped = VStack({Button("Send", [this] { ++quits; })}).disabled();
    EXPECT_FALSE(Inspector(disabled).tap(disabled));
    EXPECT_FALSE(Inspector(wrapped).tap(Query::text("Send")));
    EXPECT_EQ(quits, 2);
}

// The badge lies in the card's overlay, so the card counts as its ancestor. Handlers run from the
// inside out both on entering and on leaving. Hovering the card's title then adds only another
// entry for the card, since the badge is not above it.
TEST_F(InspectorTest, HoverReachesTheNodeAndEveryAncestorThatTracksIt) {
    const Node root = tree();
    Inspector in(root);

    EXPECT_TRUE(in.hover(Query::text("badge"), true));
    EXPECT_TRUE(in.hover(Query::text("badge"), false));
    EXPECT_TRUE(in.hover(Query::text("Card title"), true));
    EXPECT_EQ(hovers, (std::vector<std::string>{"badge in", "card in", "badge out", "card out", "card in"}));
    EXPECT_FALSE(in.hover(Query::text("Quietcurtain"), true));
}

TEST_F(InspectorTest, ChoosingAMenuItemRunsItUnlessDisabled) {
    const Node root = tree();
    Inspector in(root);

    EXPECT_TRUE(in.choose(Query::text("Pause…"), "15 minutes"));
    EXPECT_FALSE(in.choose(Query::text("Pause…"), "1 hour"));
    EXPECT_FALSE(in.choose(Query::text("Pause…"), "2 hours"));
    EXPECT_EQ(chosen, (std::vector<std::string>{"15"}));
}

// The row's title sets its own font but takes its colour from the stack around both rows. The
// card's title has neither, so font falls back to a default Font, while foreground returns nullopt
// and thereby tells an unset colour from a set one.
TEST_F(InspectorTest, InheritedStyleComesFromTheNearestAncestor) {
    const Node root = tree();
    Inspector in(root);
    const Node* title = in.find(Query::text("Hide Widgets"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(in.font(*title), (Font{12.5, Weight::medium}));
    EXPECT_EQ(in.foreground(*title), Color::secondary);
    EXPECT_EQ(in.font(*in.find(Query::text("Card title"))), Font{});
    EXPECT_EQ(in.foreground(*in.find(Query::text("Card title"))), std::nullopt);
}

// An option is selected by its tag, not by its shown text. No option is tagged question, so that
// call returns false and kind keeps the value feature.
TEST_F(InspectorTest, FieldsAndPickersTakeInputThroughTheirBindings) {
    std::string email;
    std::string kind = "bug";
    Node form =
        VStack({TextField("E-mail", Binding<std::string>{[&] { return email; },
                                                         [&](std::string v) { email = std::move(v); }}),
                Picker("Kind", Binding<std::string>{[&] { return kind; }, [&](std::string v) { kind = v; }},
                       {Text("Bug").tag("bug"), Text("Feature").tag("feature")})});
    Inspector in(form);

    EXPECT_TRUE(in.type(Query::text("E-mail"), "me@example.com"));
    EXPECT_EQ(email, "me@example.com");
    EXPECT_TRUE(in.select(Query::text("Kind"), "feature"));
    EXPECT_FALSE(in.select(Query::text("Kind"), "question"));
    EXPECT_EQ(kind, "feature");
}

} // namespace
} // namespace qc

namespace qc {
namespace {

// The content of a popover exists while it is presented; closing it writes its binding.
TEST(InspectorPopover, ContentShowsWhilePresentedAndDismissingWritesFalse) {
    bool shown = false;
    int taps = 0;
    // Builds a new tree from the current value of shown. A tree made earlier does not gain or lose
    // the popover's content when shown changes.
    auto tree = [&] {
        return VStack(
            {Popover(Button("Info", [&] { shown = !shown; }),
                     Binding<bool>{[&] { return shown; }, [&](bool v) { shown = v; }}, Edges::trailing, [&] {
                         return VStack({Text("Explained"), Button("Fix", [&] { ++taps; })});
                     })});
    };
    Node closed = tree();
    Inspector before(closed);
    const Node* popover = before.find(Query::kind(NodeKind::popover));
    ASSERT_NE(popover, nullptr);
    // The one child is the button the popover is attached to; the content is absent while it is
    // closed.
    EXPECT_EQ(popover->children.size(), 1u);
    EXPECT_EQ(before.isOn(*popover), false);
    EXPECT_EQ(before.texts(), std::vector<std::string>{"Info"});
    EXPECT_FALSE(before.dismiss(*popover)) << "nothing to close";
    ASSERT_TRUE(before.tap(Query::text("Info")));

    Node open = tree();
    Inspector after(open);
    const Node* shownPopover = after.find(Query::kind(NodeKind::popover));
    EXPECT_EQ(after.isOn(*shownPopover), true);
    EXPECT_EQ(after.texts(), (std::vector<std::string>{"Info", "Explained", "Fix"}));
    EXPECT_EQ(shownPopover->props.popoverArrowEdge, Edges::trailing);
    ASSERT_TRUE(after.tap(Query::text("Fix")));
    EXPECT_EQ(taps, 1);
    EXPECT_NE(dump(open).find("popover presented=true arrow=trailing"), std::string::npos) << dump(open);
    ASSERT_TRUE(after.dismiss(*shownPopover));
    EXPECT_FALSE(shown);
}

} // namespace
} // namespace qc
