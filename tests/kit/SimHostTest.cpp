/*
 * Tests how a SimHost turns a root component's body into a tree of nodes, keeps embedded
 * components alive from one evaluation to the next, and tells them when they appear and disappear.
 * The fixture shares one event log, run loop, root and host; the counters write their life into
 * the log, and a test compares it with the exact order it expects. A test sets a body with
 * root.show(), attaches the root with host.show(), which evaluates at once, then changes something
 * and drains the run loop. The draining matters because later evaluations are posted to the loop
 * and do not happen inside the change.
 */
#include "kit/SimHost.h"
#include "kit/Builders.h"
#include "kit/Component.h"
#include "platform/Signal.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qc {
namespace {

using Events = std::vector<std::string>;

// A row with state of its own: a click count, shown with the label its parent passes in.
class Counter : public Component {
public:
    Counter(Events& events, std::string label) : events_(events), label_(std::move(label)) {}
    ~Counter() override { events_.push_back("destroy " + label_); }

    // Embed hands this the same arguments as the constructor when the component is kept. The log
    // is ignored, since a reference member cannot be rebound, and count_ is left alone, which is
    // how a counter can show "renamed:2" after it was tapped twice as "a".
    void update(Events&, std::string label) { label_ = std::move(label); }
    Node body() override {
        // The title is both what texts() reports and what tapCounter() searches for. Tapping "a:0"
        // sets count_ to 1 through setState, and the tree reads "a:1" once the run loop has
        // evaluated again.
        return Button(label_ + ":" + std::to_string(count_), [this] { setState(count_, count_ + 1); });
    }
    void onAppear() override { events_.push_back("appear " + label_); }
    void onDisappear() override { events_.push_back("disappear " + label_); }

private:
    Events& events_;
    std::string label_;
    int count_ = 0;
};

// A root whose body is whatever the test sets; it re-evaluates when told to or when its model changes.
class Root : public Component {
public:
    explicit Root(Events& events) : events_(events) {}

    // Only stores the body and asks for an evaluation. The tree still holds the old nodes until
    // the run loop is drained or the host is shown or told to evaluate.
    void show(std::function<Node()> makeBody) {
        makeBody_ = std::move(makeBody);
        invalidate();
    }
    void watch(Signal<>& signal) { observe(signal); }
    Node body() override {
        ++bodies;
        // Calling an empty std::function throws, so a root shown before its first show(), as in
        // ManyChangesInOneTurnMakeOneEvaluation, needs this fallback.
        return makeBody_ ? makeBody_() : Text("empty");
    }
    void onAppear() override { events_.push_back("appear root"); }
    void onDisappear() override { events_.push_back("disappear root"); }

    int bodies = 0;

private:
    Events& events_;
    std::function<Node()> makeBody_;
};

class SimHostTest : public ::testing::Test {
protected:
    Node counters(const std::vector<std::string>& labels) {
        // The label serves as the row's id and as its input, so a counter is found again by label
        // when the list is reordered.
        return VStack(4, ForEach(
                             labels, [](const std::string& label) { return label; },
                             [this](const std::string& label) {
                                 // std::ref carries the log by reference through Embed. Counter
                                 // keeps a reference to what it gets, so a copy would leave the
                                 // test's own log empty.
                                 return Embed<Counter>("counter", std::ref(events), label);
                             }));
    }
    // Taps the counter whose title starts with label, n times, letting the host catch up after each.
    void tapCounter(const std::string& label, int times) {
        for (int i = 0; i < times; ++i) {
            // The colon ends the label, so "a" does not match a row titled "ab:0". A failed ASSERT
            // leaves only this helper; the calling test goes on.
            ASSERT_TRUE(host.inspector().tap(Query::textContaining(label + ":")));
            runLoop.runUntilIdle();
        }
    }

    // Members end in reverse order, and this order is needed: counters write "destroy" lines into
    // events while the host or root goes, so the log must outlive both, and the host goes before
    // the root and the loop it refers to.
    Events events;
    SimRunLoop runLoop;
    Root root{events};
    SimHost host{runLoop};
};

TEST_F(SimHostTest, ShowEvaluatesAtOnceAndAppearsParentsBeforeChildren) {
    root.show([this] { return counters({"a", "b"}); });
    host.show(root);

    // root.show() asked for an evaluation before there was a host, and that adds none: the single
    // one is made inside host.show().
    EXPECT_EQ(host.evaluationCount(), 1u);
    EXPECT_EQ(host.inspector().texts(), (std::vector<std::string>{"a:0", "b:0"}));
    EXPECT_EQ(events, (Events{"appear root", "appear a", "appear b"}));
    // The root counts as a component too: one root and two counters.
    EXPECT_EQ(host.componentCount(), 3u);
}

TEST_F(SimHostTest, EmbeddedStateSurvivesReEvaluationAndSeesNewInputs) {
    std::string label = "a";
    root.show([&] { return VStack({Text("header"), Embed<Counter>("counter", std::ref(events), label)}); });
    host.show(root);
    tapCounter("a", 2);
    // Kept for its address. The same address afterwards, with the count still 2 and no "destroy"
    // line in the log, shows that the counter was kept and not rebuilt.
    auto* before = host.inspector().component<Counter>();

    label = "renamed";
    // The string is a plain variable that notifies nobody, so the root must be shown again to ask
    // for the evaluation that reads the new label.
    root.show([&] { return VStack({Text("header"), Embed<Counter>("counter", std::ref(events), label)}); });
    runLoop.runUntilIdle();

    EXPECT_EQ(host.inspector().texts(), (std::vector<std::string>{"header", "renamed:2"}));
    EXPECT_EQ(host.inspector().component<Counter>(), before);
    EXPECT_EQ(events, (Events{"appear root", "appear a"}));
}

TEST_F(SimHostTest, KeyedRowsFollowTheirIdsAndDepartedRowsDisappear) {
    root.show([this] { return counters({"a", "b", "c"}); });
    host.show(root);
    tapCounter("a", 1);
    tapCounter("c", 3);
    events.clear();

    root.show([this] { return counters({"c", "a"}); });
    runLoop.runUntilIdle();
    EXPECT_EQ(host.inspector().texts(), (std::vector<std::string>{"c:3", "a:1"}));
    // Rows a and c changed places without a line in the log; only the row that left disappears and
    // is then destroyed.
    EXPECT_EQ(events, (Events{"disappear b", "destroy b"}));
    events.clear();

    root.show([this] { return counters({"c", "a", "b"}); });
    runLoop.runUntilIdle();
    EXPECT_EQ(host.inspector().texts(), (std::vector<std::string>{"c:3", "a:1", "b:0"}));
    // The old b was destroyed, so this is a new component that appears, while a and c, already on
    // show, log nothing.
    EXPECT_EQ(events, (Events{"appear b"}));
}

TEST_F(SimHostTest, IdentityIsThePlaceTheKeyAndTheType) {
    struct Case {
        const char* name;
        std::function<Node()> after;
        bool keepsComponent;
    };
    // The label stays "x" throughout, so only the place, the key or the container differs between
    // the cases.
    auto counterNode = [this](std::string key) {
        return Embed<Counter>(std::move(key), std::ref(events), "x");
    };
    const std::vector<Case> cases{
        {"a conditional sibling before it comes and goes through When",
         [&] {
             return VStack({When(true, Text("warning")), counterNode("k")});
         },
         true},
        {"a sibling inserted before it without a placeholder moves it",
         [&] {
             // Two nodes now stand before the counter. It moves from index 1 to index 2, and with
             // the place its identity changes, although the key is still "k".
             return VStack({Text("warning"), Empty(), counterNode("k")});
         },
         false},
        {"another key at the same place",
         [&] {
             return VStack({Empty(), counterNode("other")});
         },
         false},
        {"the same position in another kind of container",
         [&] {
             return HStack({Empty(), counterNode("k")});
         },
         false},
        {"the same position, the placeholder filled by a conditional view",
         [&] {
             // When() takes up one place whether its condition holds or not, so the counter stays
             // at index 1 even though the sibling changes from nothing to an image.
             return VStack({When(true, Image("bell")), counterNode("k")});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events caseEvents;
        Root caseRoot{caseEvents};
        SimHost caseHost{runLoop};
        // The starting point of each case: a placeholder at index 0 and the counter with key "k"
        // at index 1 of a VStack.
        caseRoot.show([&] { return VStack({When(false, Text("warning")), counterNode("k")}); });
        caseHost.show(caseRoot);
        auto* before = caseHost.inspector().component<Counter>();
        ASSERT_NE(before, nullptr);

        caseRoot.show(c.after);
        runLoop.runUntilIdle();
        // Only addresses are compared. The old counter may be gone by now in the cases that do not
        // keep it, so before must not be dereferenced.
        EXPECT_EQ(caseHost.inspector().component<Counter>() == before, c.keepsComponent);
    }
}

TEST_F(SimHostTest, ManyChangesInOneTurnMakeOneEvaluation) {
    Signal<> objectWillChange;
    root.watch(objectWillChange);
    host.show(root);
    ASSERT_EQ(host.evaluationCount(), 1u);

    objectWillChange.emit();
    objectWillChange.emit();
    // The third request in the same turn. The two signals and this new body share one evaluation,
    // so the count goes from 1 to 2 and not to 4.
    root.show([] { return Text("changed"); });
    EXPECT_EQ(host.evaluationCount(), 1u) << "evaluation waits for a later turn";

    runLoop.runUntilIdle();
    EXPECT_EQ(host.evaluationCount(), 2u);
    EXPECT_EQ(host.inspector().texts(), (std::vector<std::string>{"changed"}));

    // The root is still observing after it was evaluated again: one more signal gives one more
    // evaluation.
    objectWillChange.emit();
    runLoop.runUntilIdle();
    EXPECT_EQ(host.evaluationCount(), 3u);
    runLoop.runUntilIdle();
    EXPECT_EQ(host.evaluationCount(), 3u) << "nothing changed, nothing evaluated";
}

TEST_F(SimHostTest, HidingDisappearsChildrenFirstAndKeepsStateForTheNextShow) {
    root.show([this] { return counters({"a"}); });
    host.show(root);
    tapCounter("a", 2);
    events.clear();

    root.show([this] { return counters({"a", "b"}); }); // asks for an evaluation, then the host hides
    host.hide();
    EXPECT_EQ(events, (Events{"disappear a", "disappear root"}));
    runLoop.runUntilIdle();
    // The three are the first show and one for each of the two taps. The request made just before
    // hide() must not add a fourth.
    EXPECT_EQ(host.evaluationCount(), 3u) << "no evaluation while hidden";
    events.clear();

    host.show(root);
    // The body set before hide() takes effect now. Counter a returns with its count of 2, and b is
    // built for the first time.
    EXPECT_EQ(host.inspector().texts(), (std::vector<std::string>{"a:2", "b:0"}));
    EXPECT_EQ(events, (Events{"appear root", "appear a", "appear b"}));
}

TEST_F(SimHostTest, HostAndRootMayEndInEitherOrder) {
    {
        // The early root logs here and its counters log to the fixture's events, so the
        // expectation below holds counter lines only.
        Events rootEvents;
        auto early = std::make_unique<Root>(rootEvents);
        early->show([this] { return counters({"a"}); });
        SimHost shortLived{runLoop};
        shortLived.show(*early);
        early.reset(); // the root goes first: its children go with it
        EXPECT_EQ(events, (Events{"appear a", "disappear a", "destroy a"}));
        EXPECT_EQ(shortLived.tree().kind, NodeKind::empty);
        // A host whose root has ended must still accept an evaluation and leave its tree empty.
        shortLived.evaluateNow();
        EXPECT_EQ(shortLived.tree().kind, NodeKind::empty);
    }
    events.clear();
    {
        auto hostFirst = std::make_unique<SimHost>(runLoop);
        root.show([this] { return counters({"b"}); });
        hostFirst->show(root);
        root.show([this] { return counters({"c"}); }); // an evaluation is now posted
        hostFirst.reset();
        // The order is that of hide(), children before the root. The destruction of b comes last,
        // because the state a hidden host would have kept ends with the host.
        EXPECT_EQ(events, (Events{"appear root", "appear b", "disappear b", "disappear root", "destroy b"}));
        runLoop.runUntilIdle();                     // the posted evaluation finds no host
        root.show([] { return Text("unhosted"); }); // and the root no longer reaches one
        runLoop.runUntilIdle();
    }
}

TEST_F(SimHostTest, StateChangedWhileEvaluatingDoesNotLoop) {
    // update() that writes state asks for an evaluation in the middle of one; it must not schedule
    // another, or the host would evaluate on every turn for ever.
    class Restless : public Component {
    public:
        explicit Restless(int) {}
        void update(int input) { setState(seen_, input); }
        Node body() override { return Text(std::to_string(seen_)); }

    private:
        int seen_ = 0;
    };
    int input = 1;
    root.show([&] { return Embed<Restless>("r", input); });
    host.show(root);
    input = 2;
    // Evaluates without the run loop, so that a task left pending afterwards can only have been
    // posted by the evaluation. update(2) writes seen_ before body() reads it, so the text is
    // already "2" in this same pass.
    host.evaluateNow();
    EXPECT_EQ(host.inspector().texts(), (std::vector<std::string>{"2"}));
    ASSERT_EQ(runLoop.pendingTaskCount(), 0u) << "no further evaluation was asked for";
}

TEST_F(SimHostTest, EvaluatedSignalCarriesEveryNewTree) {
    std::vector<std::string> seen;
    // Connected before the host is shown, or the first tree would be missed. Both bodies are a
    // bare Text, so the text sits on the top node itself.
    Connection connection = host.evaluated.connect([&](const Node& tree) { seen.push_back(tree.text); });
    root.show([] { return Text("one"); });
    host.show(root);
    root.show([] { return Text("two"); });
    runLoop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
}

} // namespace
} // namespace qc
