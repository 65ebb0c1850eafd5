/*
 * Exercises Signal, whose slots live as long as the Connection that connect returns, and
 * Published, a field that reports its stores through such signals. Slots here change the
 * connections or the field while they are being called, since that is where order matters. A store
 * is announced on the owner's signal while the old value can still be read, and on the field's own
 * signal once the new one is in place.
 */
#include "platform/Signal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(Signal, CallsSlotsInConnectionOrderAndStopsWhenTheConnectionDies) {
    Signal<int> signal;
    std::vector<std::string> calls;
    Connection a = signal.connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
    // Held in an optional so that the connection can be destroyed in mid-test while the first one
    // lives on.
    std::optional<Connection> b = signal.connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
    signal.emit(1);
    b.reset();
    signal.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a2"}));
    EXPECT_EQ(signal.slotCount(), 1u);
}

TEST(Signal, ConnectionDestroyedDuringEmissionIsNotCalledAfterwards) {
    Signal<> signal;
    std::vector<std::string> calls;
    std::optional<Connection> second;
    std::optional<Connection> late;
    Connection first = signal.connect([&] {
        calls.push_back("first");
        second.reset();
        // The guard keeps the second emission from connecting another slot and dropping the one
        // already held.
        if (!late) late = signal.connect([&] { calls.push_back("late"); });
    });
    second = signal.connect([&] { calls.push_back("second"); });
    signal.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}))
        << "a slot connected during an emission waits for the next";
    calls.clear();
    signal.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

TEST(Signal, SlotMayDisconnectItselfAndConnectionMayOutliveTheSignal) {
    std::optional<Signal<>> signal(std::in_place);
    int calls = 0;
    // Declared before the connect call so that the slot can capture it by reference and cut its
    // own connection while it runs.
    Connection self;
    self = signal->connect([&] {
        ++calls;
        self.disconnect();
    });
    signal->emit();
    signal->emit();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(self.connected());

    Connection orphan = signal->connect([] {});
    signal.reset();
    orphan.disconnect(); // must not touch the destroyed signal
    EXPECT_FALSE(orphan.connected());
}

// The order of the members matters: they are initialised as declared, and value is handed
// objectWillChange, which must exist by then.
struct Owner {
    Signal<> objectWillChange;
    Published<int> value{objectWillChange, 1};
};

TEST(Published, AnnouncesBeforeEveryStoreAlsoOfAnEqualValue) {
    Owner owner;
    std::vector<std::string> events;
    Connection will = owner.objectWillChange.connect(
        [&] { events.push_back("will change, reads " + std::to_string(owner.value())); });
    Connection changed = owner.value.changed.connect(
        [&](const int& v) { events.push_back("changed to " + std::to_string(v)); });

    // The first store goes from 1 to 2, so the announcement still reads 1. The second stores 2
    // over 2 and is reported just the same, because equal values are not filtered out.
    owner.value = 2;
    owner.value = 2;
    EXPECT_EQ(owner.value.get(), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"will change, reads 1", "changed to 2",
                                                "will change, reads 2", "changed to 2"}));
}

TEST(Published, DidSetSeesTheOldValueAndANestedStoreWaitsForTheHookToFinish) {
    Owner owner;
    int announcements = 0;
    Connection will = owner.objectWillChange.connect([&] { ++announcements; });
    std::vector<std::pair<int, int>> hook; // (old, current)
    owner.value.setDidSet([&](const int& old) {
        hook.emplace_back(old, owner.value());
        if (owner.value() == 5) {
            owner.value = 6; // deferred: the field keeps 5 until this hook returns
            // The -1 marks an entry written after the nested store, to tell it from the entries
            // made on entering the hook.
            hook.emplace_back(-1, owner.value());
        }
    });

    owner.value = 3;
    owner.value = 5;
    EXPECT_EQ(owner.value(), 6);
    // The hook saw 5 through (the field still 5 after the nested store), then ran again for 6.
    EXPECT_EQ(hook, (std::vector<std::pair<int, int>>{{1, 3}, {3, 5}, {-1, 5}, {5, 6}}));
    // The stores of 3, 5 and the deferred 6 are announced once each.
    EXPECT_EQ(announcements, 3);

    owner.value = 7;
    EXPECT_EQ(hook.back(), (std::pair<int, int>{6, 7}));
}

} // namespace
} // namespace qc
