/*
 * Tests modal sheets, mostly through a simulated host that shows a Window component whose button
 * sets presented and whose sheet embeds SheetContent. Input goes in through an Inspector taken
 * from the host, the run loop is then run until idle, and a new Inspector reads the updated tree.
 * The content reports its appearing and disappearing to a log owned by the window, so the entries
 * survive the content itself. The last two tests need no host and inspect plain nodes.
 */
#include "kit/Builders.h"
#include "kit/Component.h"
#include "kit/Dump.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

// A view in a sheet that counts its appearances and closes itself.
class SheetContent final : public Component {
public:
    SheetContent(std::vector<std::string>& log, std::function<void()> close)
        : log_(log), close_(std::move(close)) {}
    Node body() override {
        return VStack({Text("In the sheet"), Text(std::to_string(taps_)),
                       Button("Count", [this] { ++taps_; }).keyboardShortcut(KeyboardShortcut::defaultAction),
                       Button("Close", close_).keyboardShortcut(KeyboardShortcut::cancelAction)});
    }
    void onAppear() override { log_.push_back("appear"); }
    void onDisappear() override { log_.push_back("disappear"); }

private:
    // Refers to the window's log, which must outlive this component.
    std::vector<std::string>& log_;
    std::function<void()> close_;
    // Shown as text by body, so a test can read it from the tree and see whether the component was
    // made anew.
    int taps_ = 0;
};

// A window with a button of its own, a default button, and a sheet shown while `presented`.
class Window final : public Component {
public:
    Node body() override {
        return VStack({Button("Open", [this] { presented = true; }),
                       Button("Save", [this] { ++saves; }).keyboardShortcut(KeyboardShortcut::defaultAction),
                       Sheet(bindState(presented), [this] {
                           // std::ref hands over the window's own log rather than a copy. The
                           // close function only clears presented; the sheet goes away because its
                           // binding then reads false.
                           return Embed<SheetContent>("content", std::ref(log),
                                                      std::function<void()>([this] { presented = false; }));
                       })});
    }
    bool presented = false;
    int saves = 0;
    std::vector<std::string> log;
};

class SheetTest : public ::testing::Test {
protected:
    SheetTest() { host.show(window); }
    Inspector in() const { return host.inspector(); }
    // Lets the host finish the work queued by an input. Tests call it before they look for the
    // change in the tree.
    void settle() { runLoop.runUntilIdle(); }

    // The run loop comes before the host, which is constructed with it. Members are destroyed in
    // reverse order, so the host goes first, while the window and the run loop still exist.
    SimRunLoop runLoop;
    Window window;
    SimHost host{runLoop};
};

TEST_F(SheetTest, ShowsItsContentOnlyWhilePresentedAndStartsItAfreshEachTime) {
    EXPECT_EQ(in().find(Query::text("In the sheet")), nullptr);
    EXPECT_EQ(in().presentedSheet(), nullptr);
    EXPECT_NE(dump(host.tree()).find("sheet presented=false"), std::string::npos);

    ASSERT_TRUE(in().tap(Query::text("Open")));
    settle();
    ASSERT_NE(in().presentedSheet(), nullptr);
    EXPECT_NE(in().find(Query::text("In the sheet")), nullptr);
    ASSERT_TRUE(in().tap(Query::text("Count")));
    settle();
    EXPECT_NE(in().find(Query::text("1")), nullptr);

    ASSERT_TRUE(in().tap(Query::text("Close")));
    settle();
    EXPECT_FALSE(window.presented);
    EXPECT_EQ(in().find(Query::text("In the sheet")), nullptr);
    EXPECT_EQ(window.log, (std::vector<std::string>{"appear", "disappear"}));

    // A new presentation is a new view: its count starts again.
    ASSERT_TRUE(in().tap(Query::text("Open")));
    settle();
    EXPECT_NE(in().find(Query::text("0")), nullptr);
    // The log now holds appear, disappear, appear.
    EXPECT_EQ(window.log.size(), 3u);
}

// Save and Count both claim the default shortcut. The first press, with no sheet, raises saves to
// 1; the second, with the sheet open, raises the sheet's count to 1 and leaves saves alone. Once
// the sheet is closed, Save can be tapped again.
TEST_F(SheetTest, IsModalAndAnswersReturnAndEscapeItself) {
    EXPECT_TRUE(in().press(KeyboardShortcut::defaultAction));
    EXPECT_EQ(window.saves, 1);
    EXPECT_FALSE(in().press(KeyboardShortcut::cancelAction)); // nothing answers Escape yet

    ASSERT_TRUE(in().tap(Query::text("Open")));
    settle();
    // What lies behind the sheet takes no input.
    EXPECT_FALSE(in().tap(Query::text("Save")));
    EXPECT_FALSE(in().isDisabled(Query::text("Save"))); // not disabled, just out of reach
    // Return reaches the sheet's default button, not the window's.
    EXPECT_TRUE(in().press(KeyboardShortcut::defaultAction));
    settle();
    EXPECT_EQ(window.saves, 1);
    EXPECT_NE(in().find(Query::text("1")), nullptr);
    // Escape clicks the sheet's cancel button.
    EXPECT_TRUE(in().press(KeyboardShortcut::cancelAction));
    settle();
    EXPECT_FALSE(window.presented);
    EXPECT_TRUE(in().tap(Query::text("Save")));
}

// No button here claims the cancel shortcut, so Escape falls back to writing false to the sheet's
// binding. The texts show that content behind a sheet stays readable, although it takes no input.
TEST(SheetWithoutCancelButton, EscapeDismissesItThroughItsBinding) {
    bool presented = true;
    const Node root = VStack(
        {Text("Behind"), Sheet(Binding<bool>{[&] { return presented; }, [&](bool on) { presented = on; }},
                               [] { return Text("Notice"); })});
    Inspector in(root);
    ASSERT_NE(in.presentedSheet(), nullptr);
    EXPECT_EQ(in.texts(), (std::vector<std::string>{"Behind", "Notice"}));
    EXPECT_TRUE(in.press(KeyboardShortcut::cancelAction));
    EXPECT_FALSE(presented);
}

TEST(ProgressViewNode, IsAKindOfItsOwnSizedByTheControlSize) {
    const Node spinner = ProgressView().controlSize(ControlSize::small);
    EXPECT_EQ(spinner.kind, NodeKind::progress);
    EXPECT_EQ(dump(spinner), "progress size=small\n");
    // Braces could be mistaken for a format placeholder, so the dump must print them unchanged.
    EXPECT_EQ(dump(Text("{}").textSelection()), "text \"{}\" selectable\n");
}

} // namespace
} // namespace qc
