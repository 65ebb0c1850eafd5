/*
 * Exercises the privacy session log at two levels: the list it holds in memory and the JSON bytes
 * it keeps under "privacySessions" in the simulated defaults. Tests either drive begin and end on
 * the log of the running core while moving the simulated clock, or preload the store, call
 * restart() and look at what was loaded. Each restart destroys the previously restarted core, so a
 * log reference taken before it must not be used afterwards. The last two tests need no core and
 * check plain values.
 */
#include "support/StandIns.h"

#include "core/Json.h"

#include <cmath>
#include <limits>

namespace qc::test {
namespace {

using Source = PrivacySession::Source;
using Sessions = std::vector<PrivacySession>;

// The log reads the store only when it is built: tests that preload "privacySessions" restart it.
class HistoryTest : public CoreTest {
protected:
    PrivacyHistory& restart() {
        restartedStand.reset();
        restarted.reset();
        restarted.emplace(sim.platform());
        restartedStand.emplace(*restarted, journal); // the restarted core calls recorders too
        return PrivacyHistory::shared();
    }
    // Yields the bytes the log itself would store, so tests can compare whole values. That needs
    // ordered_json, which keeps keys in insertion order. Each session must have a JSON form,
    // because the result of toJson is dereferenced unchecked.
    Bytes encode(const Sessions& list) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const auto& s : list)
            array.push_back(*toJson(s));
        return json::encodeBytes(array);
    }
    // Session i starts i + 1 hours before now and lasts 60 s, so the list is newest first: "old 0"
    // began one hour ago, "old 98" 99 hours ago. Starts depend on now(), so two calls give equal
    // lists only while the clock stands still.
    Sessions closedSessions(std::size_t n) {
        Sessions list;
        for (std::size_t i = 0; i < n; ++i) {
            Date start = now() - 3600.0 * static_cast<double>(i + 1);
            list.push_back({start, start + 60, "old " + std::to_string(i), Source::manual});
        }
        return list;
    }
    // The key must hold data when this is called, as the optional is dereferenced directly.
    std::string stored() { return toString(*sim.defaults.dataValue("privacySessions")); }

    std::optional<Services> restarted;
    std::optional<StandIns> restartedStand;
};

TEST_F(HistoryTest, BeginOpensOneSessionNewestFirst) {
    PrivacyHistory& log = history();
    log.begin("Turned on manually", Source::manual);
    const Date start = now();
    sim.runLoop.advance(5);
    // A begin while a session is open is ignored whole: label, source and start stay those of the
    // first call. The 5 s step makes a replaced start show up.
    log.begin("Zoom", Source::detected);
    ASSERT_EQ(log.sessions().size(), 1u);
    EXPECT_EQ(log.sessions().front(),
              (PrivacySession{start, std::nullopt, "Turned on manually", Source::manual}));
    EXPECT_TRUE(log.isRecording());

    // A threshold of 0 keeps the session whatever its length, so the next begin adds a second
    // entry in front of it.
    log.end(0);
    sim.runLoop.advance(5);
    log.begin("Standup", Source::calendar);
    ASSERT_EQ(log.sessions().size(), 2u);
    EXPECT_EQ(log.sessions().front().label, "Standup");
    EXPECT_EQ(log.sessions().back().label, "Turned on manually");
}

TEST_F(HistoryTest, KeepsAtMostAHundredAfterEveryBegin) {
    sim.defaults.set("privacySessions", encode(closedSessions(150)));
    PrivacyHistory& log = restart();
    EXPECT_EQ(log.sessions().size(), 150u) << "a longer stored log loads whole";
    EXPECT_EQ(stored(), toString(encode(closedSessions(150)))) << "and is not rewritten by loading";
    // The limit is applied by begin: 150 loaded sessions and the new one make 151, and the oldest
    // are cut from the back. The 100 that stay are "new" and "old 0" to "old 98".
    log.begin("new", Source::manual);
    ASSERT_EQ(log.sessions().size(), 100u);
    EXPECT_EQ(log.sessions().front().label, "new");
    EXPECT_EQ(log.sessions().back().label, "old 98");
    EXPECT_EQ(restart().sessions().size(), 100u);
}

// A session is dropped when it is shorter than the threshold and kept when it is equal. An
// infinite threshold therefore drops a session of 86400 s, while 0 keeps even one that ends at the
// moment it began.
TEST_F(HistoryTest, EndKeepsOrRemovesBySessionLength) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double threshold;
        double seconds;
        bool kept;
    };
    const std::vector<Case> cases{
        {"2.9 s under 3", 3.0, 2.9, false},    {"exactly 3 s", 3.0, 3.0, true}, {"4 s", 3.0, 4.0, true},
        {"discard always", inf, 86400, false}, {"keep always", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivacyHistory& log = restart();
        // A session kept by the previous case is still in the store and was just loaded; without
        // this the counts below would include it.
        log.clear();
        log.begin("s", Source::detected);
        const Date start = now();
        sim.runLoop.advance(c.seconds);
        log.end(c.threshold);
        EXPECT_FALSE(log.isRecording());
        ASSERT_EQ(log.sessions().size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(log.sessions().front().end, now());
            // Compared with the difference of the two dates, not with c.seconds, since adding 2.9
            // or the like to a large clock value and subtracting again can round.
            EXPECT_EQ(log.sessions().front().duration(), now() - start);
        }
        // This restart destroys the log that the reference above names, so it has to be the last
        // step of the case.
        EXPECT_EQ(restart().sessions().size(), c.kept ? 1u : 0u) << "saved";
    }
}

TEST_F(HistoryTest, AClockSetBackKeepsTheRecordUnlessItMustBeLong) {
    PrivacyHistory& log = history();
    log.begin("Turned on manually", Source::manual);
    sim.runLoop.shiftWallClock(-600);
    // The end now lies 600 s before the start. With a threshold of 0 the record is kept all the
    // same, and duration() reads it as 0 instead of -600.
    log.end(0);
    ASSERT_EQ(log.sessions().size(), 1u);
    EXPECT_EQ(log.sessions().front().duration(), 0.0) << "a negative length reads as 0";

    log.begin("Zoom", Source::detected);
    sim.runLoop.advance(10);
    sim.runLoop.shiftWallClock(-600);
    // The clock went 10 s forward and 600 s back, so the length is -590 s. That is below 3 whether
    // taken as it is or read as 0, and the session is removed.
    log.end(3.0);
    ASSERT_EQ(log.sessions().size(), 1u) << "a detected session still needs 3 s";
    EXPECT_EQ(log.sessions().front().label, "Turned on manually");
}

// A stored session without an end is loaded as it is but does not count as recording: only a begin
// in this process gives end something to close.
TEST_F(HistoryTest, EndWithoutBeginInThisProcessChangesNothing) {
    Sessions stored{{now() - 100, std::nullopt, "left open", Source::manual}};
    sim.defaults.set("privacySessions", encode(stored));
    PrivacyHistory& log = restart();
    EXPECT_FALSE(log.isRecording());
    // Counting the writes shows that end does not even save the same list again.
    const auto writes = sim.defaults.writes().size();
    log.end(0);
    EXPECT_EQ(log.sessions(), stored);
    EXPECT_EQ(sim.defaults.writes().size(), writes);

    log.begin("new", Source::manual);
    // Closes the session just begun, at index 0; the one left open has moved to index 1 and keeps
    // no end.
    log.end(0);
    ASSERT_EQ(log.sessions().size(), 2u);
    EXPECT_FALSE(log.sessions()[1].end) << "an old open session is never closed";
}

TEST_F(HistoryTest, ClearForgetsTheOpenSession) {
    PrivacyHistory& log = history();
    log.begin("a", Source::manual);
    log.clear();
    EXPECT_TRUE(log.sessions().empty());
    EXPECT_FALSE(log.isRecording());
    // Clearing stores an empty array and does not remove the key.
    EXPECT_EQ(stored(), "[]");
    log.end(0);
    EXPECT_TRUE(log.sessions().empty());
    // The forgotten session must not block a new one, as a session still open would.
    log.begin("b", Source::manual);
    EXPECT_EQ(log.sessions().size(), 1u);
    EXPECT_TRUE(log.isRecording());
}

TEST_F(HistoryTest, StoredFormHasSecondsSince2001AndNoEndWhileOpen) {
    PrivacySession closed{Date::since2001(1000), Date::since2001(1100), "Zoom", Source::detected};
    EXPECT_EQ(closed.duration(), 100.0);
    auto object = toJson(closed);
    ASSERT_TRUE(object);
    EXPECT_EQ(json::encode(*object), R"({"start":1000.0,"end":1100.0,"label":"Zoom","source":"detected"})");
    PrivacySession open{Date::since2001(1000.5), std::nullopt, "Standup", Source::calendar};
    // While a session is open the "end" key is left out, not written as null.
    EXPECT_EQ(json::encode(*toJson(open)), R"({"start":1000.5,"label":"Standup","source":"calendar"})");

    PrivacyHistory& log = history();
    log.begin("Turned on manually \xff", Source::manual);
    const double start = now().secondsSince2001();
    // begin has saved already, so the store can be read while the session is open. The three
    // fields expected are start, label and source.
    auto parsed = json::parse(*sim.defaults.dataValue("privacySessions"));
    ASSERT_TRUE(parsed && parsed->is_array() && parsed->size() == 1);
    const auto& first = (*parsed)[0];
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(first["start"].get<double>(), start);
    EXPECT_EQ(first["label"], "Turned on manually \uFFFD") << "invalid UTF-8 is stored replaced";
    EXPECT_EQ(first["source"], "manual");
}

TEST_F(HistoryTest, ADateNoJsonNumberCanHoldLeavesTheStoreAsItWas) {
    PrivacyHistory& log = history();
    log.begin("kept", Source::manual);
    log.end(0);
    const std::string before = stored();
    // Two finite shifts that together leave the range of a double: the wall clock reads infinity.
    sim.runLoop.shiftWallClock(std::numeric_limits<double>::max());
    sim.runLoop.shiftWallClock(std::numeric_limits<double>::max());
    ASSERT_TRUE(std::isinf(now().secondsSince1970()));
    // The start is infinite, which JSON has no number for. The save is given up as a whole, so the
    // earlier text stays untouched and the new session lives in memory only.
    log.begin("unstorable", Source::manual);
    EXPECT_EQ(log.sessions().size(), 2u) << "the list in memory still changes";
    EXPECT_EQ(stored(), before);
}

// Reading is looser than writing: fields may come in any order, whole numbers serve as dates, a
// null end means open, and an unknown field is ignored. The list order is kept even where the
// starts are not newest first, here 10 before 1.5.
TEST_F(HistoryTest, ReadingAcceptsWhatTheStoredFormAllows) {
    sim.defaults.set("privacySessions",
                     toBytes(R"([{"source":"manual","label":"a","start":10,"end":null,"extra":1},)"
                             R"({"label":"b","start":1.5,"end":2,"source":"calendar"}])"));
    PrivacyHistory& log = restart();
    EXPECT_EQ(log.sessions(), (Sessions{{Date::since2001(10), std::nullopt, "a", Source::manual},
                                        {Date::since2001(1.5), Date::since2001(2), "b", Source::calendar}}));
    EXPECT_FALSE(sim.defaults.value("privacySessions.unreadable"));
}

TEST_F(HistoryTest, AnUnreadableLogStartsEmptyAndIsKeptAside) {
    // One bad entry rejects the whole log: in the first case the valid session "a" is not loaded
    // either. The last value would be valid JSON, but it is stored as text where data is needed.
    const std::vector<std::pair<const char*, DefaultsValue>> cases{
        {"unknown source", toBytes(R"([{"start":1,"label":"a","source":"manual"},)"
                                   R"({"start":2,"label":"b","source":"Manual"}])")},
        {"missing label", toBytes(R"([{"start":1,"source":"manual"}])")},
        {"start as text", toBytes(R"([{"start":"1","label":"a","source":"manual"}])")},
        {"end as text", toBytes(R"([{"start":1,"end":"2","label":"a","source":"manual"}])")},
        {"not JSON", toBytes("[{")},
        {"not an array", toBytes("{}")},
        {"text instead of data", std::string("[]")},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        sim.defaults.set("privacySessions", value);
        PrivacyHistory& log = restart();
        EXPECT_TRUE(log.sessions().empty());
        EXPECT_EQ(sim.defaults.value("privacySessions.unreadable"), value);
        // This begin saves over "privacySessions", so from here on the side key holds the only
        // copy of the unreadable value.
        log.begin("new", Source::manual);
        EXPECT_EQ(sim.defaults.value("privacySessions.unreadable"), value) << "the next save leaves the copy";
        sim.defaults.remove("privacySessions.unreadable"); // each case starts with no copy kept
    }
}

// The first unreadable value goes under the plain side key and a different one under the same key
// with ".2". Three restarts that found two distinct values must leave no ".3".
TEST_F(HistoryTest, EachUnreadableVersionIsKeptUnderItsOwnSideKey) {
    const Bytes first = toBytes("[{"), second = toBytes("{}");
    sim.defaults.set("privacySessions", first);
    restart();
    restart(); // the same version found again is not kept twice
    sim.defaults.set("privacySessions", second);
    restart();
    EXPECT_EQ(sim.defaults.value("privacySessions.unreadable"), DefaultsValue(first));
    EXPECT_EQ(sim.defaults.value("privacySessions.unreadable.2"), DefaultsValue(second));
    EXPECT_FALSE(sim.defaults.value("privacySessions.unreadable.3"));
}

// The store could not be read at the start (its file caught mid-rewrite): the log starts empty, writes
// nothing while the store still cannot be read, and once it can, with nothing more done, the stored
// sessions join this run's and the whole log is written.
TEST_F(HistoryTest, ALogLoadedUnseenNeverReplacesTheStoredSessions) {
    const Sessions old = closedSessions(3);
    sim.defaults.set("privacySessions", encode(old));
    sim.defaults.setUnreadable(true);
    PrivacyHistory& log = restart();
    EXPECT_TRUE(log.sessions().empty());
    // Counted after the restart, so only writes made by begin and end would show.
    const auto writes = sim.defaults.writes().size();
    log.begin("First", Source::manual);
    sim.runLoop.advance(60);
    log.end(0);
    EXPECT_EQ(sim.defaults.writes().size(), writes) << "nothing written over what cannot be seen";

    sim.defaults.setUnreadable(false);
    ASSERT_EQ(log.sessions().size(), 4u);
    EXPECT_EQ(log.sessions()[0].label, "First");
    // The run's own session is in front and the three stored ones follow in their old order, which
    // keeps the list newest first.
    EXPECT_EQ(Sessions(log.sessions().begin() + 1, log.sessions().end()), old);
    const Sessions seen = log.sessions(); // the log goes with the restart
    EXPECT_EQ(restart().sessions(), seen) << "all of them stored";
    EXPECT_FALSE(sim.defaults.value("privacySessions.unreadable"));
}

// At quit the store still cannot be read: this run's sessions are written (the file store keeps the
// file it cannot read aside first); a run that recorded none writes nothing.
TEST_F(HistoryTest, AtQuitALogLoadedUnseenWritesThisRunsSessions) {
    for (bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "a session recorded" : "none recorded");
        sim.defaults.setUnreadable(false);
        // The store is filled while it can be read and made unreadable before the restart, so the
        // log never sees these three sessions.
        sim.defaults.set("privacySessions", encode(closedSessions(3)));
        sim.defaults.setUnreadable(true);
        PrivacyHistory& log = restart();
        if (recorded) {
            log.begin("First", Source::manual);
            sim.runLoop.advance(60);
            log.end(0);
        }
        // Plays the part of the quit: sessions held back until now have to be written.
        sim.defaults.heldEditsDue(true);
        // With a session recorded, the value written is this run's list of one. With none, the key
        // still reads as absent, because nothing was written and the store stays unreadable.
        if (recorded)
            EXPECT_EQ(sim.defaults.dataValue("privacySessions"), encode(log.sessions()));
        else
            EXPECT_FALSE(sim.defaults.value("privacySessions"));
    }
}

TEST_F(HistoryTest, SessionsSinceIncludeTheBoundaryInListOrder) {
    const Date t = now();
    Sessions stored{{t + 10, t + 20, "newest", Source::manual},
                    {t, t + 5, "at the boundary", Source::detected},
                    {t - 0.001, t, "just before", Source::calendar}};
    sim.defaults.set("privacySessions", encode(stored));
    PrivacyHistory& log = restart();
    // The start alone decides, and equality counts: "just before" began 0.001 s too early and is
    // left out, although it ends exactly at t.
    auto since = log.sessionsSince(t);
    ASSERT_EQ(since.size(), 2u);
    EXPECT_EQ(since[0].label, "newest");
    EXPECT_EQ(since[1].label, "at the boundary");
}

TEST_F(HistoryTest, TotalDurationCountsTheLiveSessionButNoOldOpenOne) {
    const Date t = now();
    Sessions stored{{t - 500, t - 440, "closed 60 s", Source::manual},
                    {t - 400, std::nullopt, "left open by an earlier run", Source::manual},
                    {t - 300, t - 400, "clock set back", Source::manual}};
    sim.defaults.set("privacySessions", encode(stored));
    PrivacyHistory& log = restart();
    log.begin("live", Source::manual);
    sim.runLoop.advance(30);
    // The closed session gives 60 s and the live one 30 s. The session left open by an earlier run
    // adds nothing, and the one that ends 100 s before it starts counts as 0, not as -100.
    EXPECT_DOUBLE_EQ(PrivacyHistory::totalDuration(log.sessions()), 90.0);
    // The live session started exactly at t, so the inclusive boundary takes it in and it is the
    // only one.
    EXPECT_DOUBLE_EQ(PrivacyHistory::totalDuration(log.sessionsSince(t)), 30.0);
    log.end(0);
    sim.runLoop.advance(30);
    EXPECT_DOUBLE_EQ(PrivacyHistory::totalDuration(log.sessions()), 90.0) << "closed now, no longer growing";
}

// Matching is exact: a different case, a trailing space or empty text gives no source, which is
// what makes a stored log with "Manual" unreadable.
TEST(PrivacySessionSource, OnlyTheThreeExactRawValuesRead) {
    EXPECT_EQ(sourceFromRaw("manual"), Source::manual);
    EXPECT_EQ(sourceFromRaw("calendar"), Source::calendar);
    EXPECT_EQ(sourceFromRaw("detected"), Source::detected);
    for (const char* other : {"Manual", "DETECTED", "", "manual ", "auto"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(sourceFromRaw(other));
    }
}

TEST(SuppressionSummary, DurationIsNeverNegativeNorNaN) {
    const Date t = Date::since2001(1000);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((SuppressionSummary{t, t + 42, {}, {}}.duration()), 42.0);
    EXPECT_EQ((SuppressionSummary{t, t - 42, {}, {}}.duration()), 0.0);
    // A NaN end makes the difference NaN, which compares false with every number, so a clamp to 0
    // needs to cover it as well as negative lengths.
    EXPECT_EQ((SuppressionSummary{t, Date::since1970(std::nan("")), {}, {}}.duration()), 0.0);
}

} // namespace
} // namespace qc::test
