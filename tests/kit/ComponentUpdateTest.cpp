// How a shown component comes to be evaluated again: the user's writes through its controls, the step
// after each evaluation, and requests made while an evaluation runs.
#include "kit/Builders.h"
#include "kit/Component.h"
#include "kit/ComponentTree.h"
#include "kit/SimHost.h"
#include "platform/Signal.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qc {
namespace {

using Events = std::vector<std::string>;

// Bindings that store into plain members: nothing here announces a write.
template <class T> Binding<T> plain(T& member) {
    // The getter returns a copy and the setter writes through a reference, so the member must
    // outlive every control that holds the binding.
    return Binding<T>{[&member] { return member; }, [&member](T value) { member = std::move(value); }};
}

// A switch in a component of its own, embedded in the form.
class Subscription : public Component {
public:
    // The switch writes to this component's own member, so it is this component, and not just the
    // form around it, that has to be evaluated for the text to change.
    Node body() override {
        return HStack({Text(on_ ? "subscribed" : "not subscribed"), Toggle("Subscribe", plain(on_))});
    }

private:
    bool on_ = false;
};

// Every kind of write a user makes, none of which calls invalidate().
class Form : public Component {
public:
    // Each control here changes a member that summary() reads, so a write that did not lead to an
    // evaluation would leave the old text on screen.
    Node body() override {
        return VStack({Text(summary()), Toggle("On", plain(on_)), TextField("Name", plain(name_)),
                       Picker("Kind", plain(kind_), {Text("Bug").tag("bug"), Text("Idea").tag("idea")}),
                       Menu("Actions", {Button("Export", [this] { ++exports_; })}),
                       Button("Send", [this] { ++sends_; }), Text("Tap me").onTap([this] { ++taps_; }),
                       Embed<Subscription>("subscription")});
    }

private:
    // The last three digits are exports, sends and taps: "off - bug 010" is the untouched form
    // after one press of Send.
    std::string summary() const {
        return std::string(on_ ? "on" : "off") + " " + name_ + " " + kind_ + " " + std::to_string(exports_) +
               std::to_string(sends_) + std::to_string(taps_);
    }

    bool on_ = false;
    std::string name_ = "-";
    std::string kind_ = "bug";
    int exports_ = 0;
    int sends_ = 0;
    int taps_ = 0;
};

TEST(ComponentUpdate, EveryWriteThroughTheBodyEvaluatesItsComponentOnTheNextTurn) {
    struct Case {
        const char* name;
        std::function<bool(const Inspector&)> act;
        std::string summary;
        std::string subscription;
    };
    // Each action changes one part of the expected text. The last one leaves the form's summary
    // alone and changes only the embedded component's text.
    const std::vector<Case> cases{
        {"toggle", [](const Inspector& in) { return in.toggle(Query::label("On")); }, "on - bug 000",
         "not subscribed"},
        {"type", [](const Inspector& in) { return in.type(Query::text("Name"), "Ada"); }, "off Ada bug 000",
         "not subscribed"},
        {"select", [](const Inspector& in) { return in.select(Query::text("Kind"), "idea"); },
         "off - idea 000", "not subscribed"},
        {"choose", [](const Inspector& in) { return in.choose(Query::text("Actions"), "Export"); },
         "off - bug 100", "not subscribed"},
        {"button", [](const Inspector& in) { return in.tap(Query::text("Send")); }, "off - bug 010",
         "not subscribed"},
        {"tap handler", [](const Inspector& in) { return in.tap(Query::text("Tap me")); }, "off - bug 001",
         "not subscribed"},
        {"a switch of an embedded component",
         [](const Inspector& in) { return in.toggle(Query::label("Subscribe")); }, "off - bug 000",
         "subscribed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh loop, form and host for each case, so the counts below start from the one
        // evaluation made by show().
        SimRunLoop runLoop;
        Form form;
        SimHost host(runLoop);
        host.show(form);

        ASSERT_TRUE(c.act(host.inspector()));
        EXPECT_EQ(host.evaluationCount(), 1u) << "the evaluation waits for the next turn";
        runLoop.runUntilIdle();
        // One more and no further. The count is of passes and not of bodies: show() ran the bodies
        // of both the form and the embedded switch and counted as one.
        EXPECT_EQ(host.evaluationCount(), 2u);
        const std::vector<std::string> texts = host.inspector().texts();
        // The summary is the first child of the form's stack, so it comes first among the texts.
        EXPECT_EQ(texts.front(), c.summary);
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.subscription), texts.end());
    }
}

// Keeps a button's action after its component has been removed, as a host may when a click is
// already on its way. The work must still be done, without asking the removed component for an
// evaluation.
TEST(ComponentUpdate, ACallbackKeptPastItsComponentDoesItsWorkAndNothingMore) {
    class Sender : public Component {
    public:
        explicit Sender(int* sends) : sends_(sends) {}
        Node body() override {
            // Captures the pointer and not the component, so the action still has a valid target
            // once the Sender is gone; the counter belongs to the Parent, which lives on.
            return Button("Send", [sends = sends_] { ++*sends; });
        }

    private:
        int* sends_;
    };
    class Parent : public Component {
    public:
        // Leaving the Sender out of the next body is what removes it.
        Node body() override { return shown ? Embed<Sender>("sender", &sends) : Empty(); }
        void hideSender() { setState(shown, false); }
        bool shown = true;
        int sends = 0;
    };
    SimRunLoop runLoop;
    Parent parent;
    SimHost host(runLoop);
    host.show(parent);
    // A copy of the function, because the node that holds it goes away with the next evaluation.
    const std::function<void()> kept = host.inspector().find(Query::kind(NodeKind::button))->props.action;
    parent.hideSender();
    runLoop.runUntilIdle();
    ASSERT_EQ(host.componentCount(), 1u) << "the sender is gone";

    // Taken after the removal has settled, so a rise can come only from the kept action.
    const std::size_t before = host.evaluationCount();
    kept();
    EXPECT_EQ(parent.sends, 1);
    EXPECT_EQ(runLoop.pendingTaskCount(), 0u) << "no evaluation asked for by a component that is gone";
    runLoop.runUntilIdle();
    EXPECT_EQ(host.evaluationCount(), before);
}

// A root whose body is whatever the test sets, logging its hooks.
class Logged : public Component {
public:
    // Holds the log by reference, so the list must outlive the component.
    Logged(Events& events, std::string name) : events_(events), name_(std::move(name)) {}
    void setBody(std::function<Node()> body) { body_ = std::move(body); }
    void setAfter(std::function<void()> after) { after_ = std::move(after); }
    void changed() { invalidate(); }
    void watch(Signal<>& signal) { observe(signal); }
    // Does the same as changed(), under a name for requests made while an evaluation is under way.
    void askAgain() { invalidate(); }

    Node body() override {
        // Logged before the body set by the test runs, so a parent's entry comes ahead of its
        // children's.
        events_.push_back("body " + name_);
        return body_ ? body_() : Text(name_);
    }
    void onAppear() override { events_.push_back("appear " + name_); }
    void onDisappear() override { events_.push_back("disappear " + name_); }
    void onEvaluated() override {
        // The entry is written before the test's step runs, so the log keeps its order whatever
        // that step sets off.
        events_.push_back("evaluated " + name_);
        if (after_) after_();
    }

private:
    Events& events_;
    std::string name_;
    std::function<Node()> body_;
    std::function<void()> after_;
};

class Child : public Logged {
public:
    // Takes the list by pointer, as Embed is given the address, and hands it on as the reference
    // that Logged keeps.
    explicit Child(Events* events) : Logged(*events, "child") {}
};

class ComponentUpdateTest : public ::testing::Test {
protected:
    // The order of the members matters: the root refers to the events, and the host, declared
    // last, is destroyed before the root and the loop it uses.
    Events events;
    SimRunLoop runLoop;
    Logged root{events, "root"};
    SimHost host{runLoop};
};

TEST_F(ComponentUpdateTest, OnEvaluatedFollowsEveryEvaluationWhileShownParentsFirst) {
    root.setBody([this] { return VStack({Text("root"), Embed<Child>("child", &events)}); });
    host.show(root);
    // Three rounds, each with the parent first: every body, then every onAppear, then every
    // onEvaluated. A step after evaluation can therefore count on the whole tree being built and
    // on screen.
    EXPECT_EQ(events, (Events{"body root", "body child", "appear root", "appear child", "evaluated root",
                              "evaluated child"}));
    events.clear();

    root.changed();
    runLoop.runUntilIdle();
    // The same components stay on screen, so a further evaluation brings no second onAppear.
    EXPECT_EQ(events, (Events{"body root", "body child", "evaluated root", "evaluated child"}));
    events.clear();

    host.hide();
    root.changed();
    runLoop.runUntilIdle();
    // Children disappear before their parent, the reverse of how they came. The request made after
    // hide() leaves no entry at all.
    EXPECT_EQ(events, (Events{"disappear child", "disappear root"})) << "nothing while hidden";
}

// A model that, like the permissions model, announces what a refresh found.
struct Model {
    Signal<> objectWillChange;
    int setting = 0;
    int found = 0;
    int refreshes = 0;
    // Announces the change before making it, so an observer that read found at once would get the
    // old number. The evaluation waits for the next turn and reads the new one.
    void refresh() {
        ++refreshes;
        objectWillChange.emit();
        found = setting * 10;
    }
};

TEST_F(ComponentUpdateTest, WhatTheStepAfterEvaluationAnnouncesIsShownByOneMoreEvaluation) {
    Model model;
    int seen = 0;
    root.watch(model.objectWillChange);
    root.setBody([&] { return Text(std::to_string(model.setting) + "/" + std::to_string(model.found)); });
    // exchange() stores the new setting and returns the one before, and both start at 0, so the
    // first evaluation refreshes nothing. With the setting at 2 it returns 0 and the refresh runs;
    // after the next evaluation it returns 2, and the chain ends.
    root.setAfter([&] {
        // Work on a change: the refresh runs once per change of the setting, after the evaluation.
        if (std::exchange(seen, model.setting) != model.setting) model.refresh();
    });
    host.show(root);

    model.setting = 2;
    root.changed();
    runLoop.runUntilIdle();
    // show() is the first, the new setting the second, which reads 2/0, and the announcement the
    // third, which reads 2/20.
    EXPECT_EQ(host.evaluationCount(), 3u) << "the change, then what the refresh found";
    EXPECT_EQ(model.refreshes, 1);
    EXPECT_EQ(host.inspector().texts(), (std::vector<std::string>{"2/20"}));
}

// Changes a value that its parent shows, while its own body is being read, and says so.
class Meddler : public Component {
public:
    Meddler(int* value, Signal<>* changed) : value_(value), changed_(changed) {}
    Node body() override {
        // The value changes once, from 1 to 2. Without this condition each evaluation would emit
        // again and ask for another.
        if (*value_ == 1) {
            *value_ = 2;
            changed_->emit();
        }
        return Text("meddler");
    }

private:
    int* value_;
    Signal<>* changed_;
};

// Covers a request that comes while the body asking for it is still running, and one that comes
// after the root's body has returned but before the pass is over. Neither may be lost, and neither
// may run inside the current pass.
TEST_F(ComponentUpdateTest, ARequestDuringAnEvaluationMakesOneMoreOnTheNextTurn) {
    struct Case {
        const char* name;
        bool fromChild; // else the root's own body invalidates
    };
    for (const Case& c : {Case{"invalidate() in the body", false},
                          Case{"a signal the root observes, emitted by a later body", true}}) {
        SCOPED_TRACE(c.name);
        Events caseEvents;
        Logged caseRoot{caseEvents, "root"};
        SimHost caseHost{runLoop};
        Signal<> changed;
        caseRoot.watch(changed);
        int value = 1;
        caseRoot.setBody([&] {
            // Built before the value changes, so this pass shows 1 in both cases and 2 has to come
            // from the next.
            Node shown = Text(std::to_string(value));
            // The embedded body runs after this one has returned, so the root has already read the
            // value that Meddler then changes.
            if (c.fromChild) return VStack({shown, Embed<Meddler>("meddler", &value, &changed)});
            if (value == 1) {
                value = 2;
                caseRoot.askAgain();
            }
            return VStack({shown});
        });
        caseHost.show(caseRoot);

        EXPECT_EQ(caseHost.inspector().texts().front(), "1") << "the evaluation read the old value";
        runLoop.runUntilIdle();
        // The pass made by show() and the one asked for during it.
        EXPECT_EQ(caseHost.evaluationCount(), 2u);
        EXPECT_EQ(caseHost.inspector().texts().front(), "2");
        // A second run of the loop would bring out a request left over from the last pass.
        runLoop.runUntilIdle();
        EXPECT_EQ(caseHost.evaluationCount(), 2u) << "and no more";
    }
}

// A component that asks again on every evaluation would keep runUntilIdle() from returning. The
// tree cuts such a chain after a fixed number of evaluations and says so once.
TEST_F(ComponentUpdateTest, AViewThatAsksDuringEveryEvaluationIsReportedNotLeftSpinning) {
    struct Case {
        const char* name;
        bool fromBody; // else from onEvaluated
    };
    for (const Case& c : {Case{"from body()", true}, Case{"from onEvaluated()", false}}) {
        SCOPED_TRACE(c.name);
        Events caseEvents;
        Logged restless{caseEvents, "restless"};
        SimHost caseHost{runLoop};
        std::vector<std::string> diagnostics;
        // Connected before show(), so a message sent at any point of the chain is caught.
        Connection listening =
            caseHost.diagnostic.connect([&](const std::string& message) { diagnostics.push_back(message); });
        if (c.fromBody) {
            restless.setBody([&] {
                restless.askAgain();
                return Text("again");
            });
        } else {
            restless.setAfter([&] { restless.askAgain(); });
        }
        caseHost.show(restless);
        runLoop.runUntilIdle(); // returns: the loop was cut

        // The evaluation made by show() counts towards the limit.
        EXPECT_EQ(caseHost.evaluationCount(), ComponentTree::kChainLimit);
        ASSERT_EQ(diagnostics.size(), 1u);
        // The message names the component's class, so the culprit can be found.
        EXPECT_NE(diagnostics.front().find("Logged"), std::string::npos) << diagnostics.front();
        // The last request was dropped, not put off; a task left waiting would start the chain
        // again on the next run.
        EXPECT_EQ(runLoop.pendingTaskCount(), 0u);

        // A change from outside is still shown.
        const std::size_t before = caseHost.evaluationCount();
        restless.changed();
        runLoop.runUntilIdle();
        // More than one evaluation may follow, since the component still asks again each time;
        // what matters is that the cut did not silence it for good.
        EXPECT_GT(caseHost.evaluationCount(), before);
    }
}

} // namespace
} // namespace qc
