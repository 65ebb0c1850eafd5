#include "support/StandIns.h"

#include <cmath>
#include <limits>

namespace qc::test {
namespace {

using Value = std::variant<bool, std::int64_t, double, std::string>;

// Wraps the result in a variant of the setting's own type. Comparing two Values compares the type
// held as well, so true and the integer 1 are not equal.
Value read(AppState& state, const Settings::Any& setting) {
    return std::visit([&](auto* s) { return Value(state.get(*s)); }, setting);
}

// std::visit needs one result type for all alternatives; the key has the same type whatever the
// type of the setting, so it can be returned directly.
std::string keyOf(const Settings::Any& setting) {
    return std::string(std::visit([](auto* s) { return s->key; }, setting));
}

using SettingsTest = CoreTest;

TEST_F(SettingsTest, EverySettingReadsItsDefaultAndReadingNeverWrites) {
    // The rows follow the order of Settings::all, and each literal has the exact type of its
    // setting because the comparison includes the type. A new setting needs a row at the same
    // position.
    const std::vector<std::pair<std::string, Value>> expected{
        {"hideDesktopIcons", true},
        {"hideWidgets", true},
        {"enableDoNotDisturb", true},
        {"changeWallpaper", true},
        {"blurConfidentialApps", true},
        {"autoDetectMeetings", true},
        {"detectAnyMediaApp", true},
        {"calendarAutoArm", false},
        {"calendarLeadMinutes", std::int64_t{15}},
        {"calendarExcludedIDs", std::string()},
        {"calendarLastCheckAt", 0.0},
        {"calendarLastCheckStatus", std::string()},
        {"blockNotificationsWhileSharing", true},
        {"blockSensitivePaste", true},
        {"autoArmPausedUntil", 0.0},
        {"presentModeEngaged", true},
        {"globalHotkeyDisplay", std::string("\u2318\u21E7P")},
        {"globalHotkeyKeyCode", std::int64_t{35}},
        {"globalHotkeyModifiers", std::int64_t{768}},
        {"peekHotkeyDisplay", std::string("\u2318\u21E7E")},
        {"peekHotkeyKeyCode", std::int64_t{14}},
        {"peekHotkeyModifiers", std::int64_t{768}},
    };
    AppState& s = state();
    // Taken after state() has been fetched, so writes made while the core starts do not count. The
    // whole list is compared at the end, not only its length.
    const auto writesAtStart = sim.defaults.writes();
    ASSERT_EQ(Settings::all.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [key, value] = expected[i];
        SCOPED_TRACE(key);
        EXPECT_EQ(keyOf(Settings::all[i]), key) << "declaration order";
        auto setting = Settings::find(key);
        ASSERT_TRUE(setting.has_value());
        EXPECT_EQ(read(s, *setting), value);
        EXPECT_FALSE(sim.defaults.value(key).has_value()) << "a default is not stored by reading it";
    }
    EXPECT_EQ(sim.defaults.writes(), writesAtStart);
}

// No conversion is attempted between types, and the stored value is not replaced by the default. A
// value written by something else thus survives being read.
TEST_F(SettingsTest, AValueOfAnotherTypeReadsAsTheDefaultAndIsLeftAlone) {
    AppState& s = state();
    for (const auto& setting : Settings::all) {
        const std::string key = keyOf(setting);
        SCOPED_TRACE(key);
        // Read before anything is stored under the key, so this is the default.
        const Value fallback = read(s, setting);
        // Raw bytes are wrong for every type; the branches below add the values that are wrong for
        // the type at hand.
        std::vector<DefaultsValue> wrong{Bytes{1, 2}};
        std::visit(
            [&](auto* typed) {
                using T = std::decay_t<decltype(typed->defaultValue)>;
                if constexpr (std::is_same_v<T, bool>) {
                    wrong.insert(wrong.end(), {std::int64_t{1}, 1.0, std::string("true")});
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    wrong.insert(wrong.end(), {true, 30.0, std::string("30")});
                } else if constexpr (std::is_same_v<T, double>) {
                    // An integer is missing from this list on purpose: a setting of type double
                    // accepts a stored integer, as the calendar check and pause tests show.
                    wrong.insert(wrong.end(), {true, std::string("5")});
                } else {
                    wrong.insert(wrong.end(), {true, std::int64_t{5}, 5.0});
                }
            },
            setting);
        for (const auto& value : wrong) {
            sim.defaults.set(key, value);
            // Counted after the test's own set, so only a write caused by reading would change it.
            const auto writes = sim.defaults.writes().size();
            EXPECT_EQ(read(s, setting), fallback);
            EXPECT_EQ(sim.defaults.writes().size(), writes);
            EXPECT_EQ(sim.defaults.value(key), value);
        }
    }
}

// Assigning a different value to each setting: what it calls, whether it announces, and that it is stored.
TEST_F(SettingsTest, EachAssignmentHasTheSideEffectOfItsRow) {
    // Privacy mode is off in this test, so reconciling shows up only as "paste guard sync", with
    // no cover call.
    const std::set<std::string> reconciles{"hideDesktopIcons",
                                           "hideWidgets",
                                           "enableDoNotDisturb",
                                           "changeWallpaper",
                                           "blockNotificationsWhileSharing",
                                           "blockSensitivePaste"};
    const std::set<std::string> announces{"calendarExcludedIDs", "autoArmPausedUntil"};
    AppState& s = state();
    int announcements = 0;
    Connection counter = s.objectWillChange.connect([&] { ++announcements; });
    for (const auto& setting : Settings::all) {
        const std::string key = keyOf(setting);
        SCOPED_TRACE(key);
        announcements = 0;
        // Empties the journal so that calls caused by the previous setting are not counted for
        // this one.
        journal.take();
        Value assigned = std::visit(
            [&](auto* typed) {
                using T = std::decay_t<decltype(typed->defaultValue)>;
                T value = s.get(*typed);
                // Each branch yields a value that differs from the current one: a bool is flipped,
                // text gets an "x", a number grows by 1. The value is read through get, so it
                // starts from the default when nothing is stored.
                if constexpr (std::is_same_v<T, bool>) {
                    value = !value;
                } else if constexpr (std::is_same_v<T, std::string>) {
                    value += "x";
                } else {
                    value = value + 1;
                }
                s.set(*typed, value);
                return Value(value);
            },
            setting);
        EXPECT_EQ(read(s, setting), assigned);
        // Empty for the other rows. autoDetectMeetings belongs there because its default is on and
        // the flip switches it off; the recheck comes only with switching it on.
        std::vector<std::string> calls;
        if (reconciles.count(key)) calls = {"paste guard sync"};
        // "calendarAutoArm" was switched on just before, in declaration order.
        if (key == "calendarLeadMinutes") calls = {"calendar evaluate"};
        EXPECT_EQ(journal.take(), calls);
        EXPECT_EQ(announcements, announces.count(key) ? 1 : 0);
    }
}

TEST_F(SettingsTest, ReconcileRowsReconcileAlsoOnAnUnchangedValueAndFollowPrivacyMode) {
    AppState& s = state();
    // True is the default, so nothing changes here, yet the paste guard is still synchronized.
    s.set(Settings::hideWidgets, true);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"paste guard sync"}));

    s.isPrivacyActive = true;
    // Drops the calls made by switching privacy mode on, leaving only those of the next
    // assignment.
    journal.take();
    s.set(Settings::hideWidgets, false);
    // With privacy mode on, the cover is applied again with widgets off, and the paste guard
    // follows after it. The order is part of the expectation.
    EXPECT_EQ(journal.take(),
              (std::vector<std::string>{"cover on icons on widgets off", "paste guard sync"}));
    s.set(Settings::blockSensitivePaste, false);
    // No cover call this time: the paste setting does not change what is covered, only the paste
    // guard, which is checked as no longer applied.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"paste guard sync"}));
    EXPECT_FALSE(engine().applied().pasteGuard);
}

TEST_F(SettingsTest, SwitchingCallDetectionOnReopensItOnlyFromOff) {
    AppState& s = state();
    const Date userOff = now();
    s.lastUserDisarmAt = userOff;
    s.set(Settings::autoDetectMeetings, true); // already on (the default)
    EXPECT_EQ(s.lastUserDisarmAt, userOff);
    s.set(Settings::autoDetectMeetings, false);
    EXPECT_EQ(s.lastUserDisarmAt, userOff);
    // Covers both assignments above: neither staying on nor switching off asks for a recheck.
    EXPECT_TRUE(journal.take().empty());

    s.set(Settings::autoDetectMeetings, true);
    // Going from off to on forgets when the user last disarmed, and detection is checked again at
    // once.
    EXPECT_FALSE(s.lastUserDisarmAt.has_value());
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"detection recheck"}));
}

TEST_F(SettingsTest, LeadMinutesReevaluateTheCalendarOnlyWhenChangedAndCalendarArmingIsOn) {
    struct Case {
        const char* name;
        bool calendarOn;
        std::int64_t assigned;
        bool evaluates;
    };
    const std::vector<Case> cases{
        {"changed while on", true, 30, true},
        {"unchanged while on", true, 15, false},
        {"changed while off", false, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from 15 again, since an earlier one may have stored 30. Both values go
        // in directly, and the journal is emptied before the assignment.
        sim.defaults.set("calendarLeadMinutes", std::int64_t{15});
        sim.defaults.set("calendarAutoArm", c.calendarOn);
        journal.take();
        state().set(Settings::calendarLeadMinutes, c.assigned);
        // The value is stored in all cases; the two conditions decide only about the evaluation.
        EXPECT_EQ(state().get(Settings::calendarLeadMinutes), c.assigned);
        EXPECT_EQ(journal.take(),
                  c.evaluates ? std::vector<std::string>{"calendar evaluate"} : std::vector<std::string>{});
    }
    // A stored value of another type reads as 15: assigning 15 over it changes nothing that is read.
    sim.defaults.set("calendarAutoArm", true);
    sim.defaults.set("calendarLeadMinutes", std::string("fifteen"));
    state().set(Settings::calendarLeadMinutes, 15);
    EXPECT_TRUE(journal.take().empty());
}

TEST_F(SettingsTest, ExcludedCalendarsSplitDroppingEmptyPiecesAndJoinSorted) {
    AppState& s = state();
    sim.defaults.set("calendarExcludedIDs", std::string("\n\nA\n"));
    // Splitting at newlines gives "", "", "A" and ""; only "A" remains.
    EXPECT_EQ(s.calendarExcludedIDs(), (std::set<std::string>{"A"}));
    sim.defaults.set("calendarExcludedIDs", std::string(" a \nb"));
    EXPECT_EQ(s.calendarExcludedIDs(), (std::set<std::string>{" a ", "b"}))
        << "no trimming besides empty pieces";

    // Z is U+005A, z is U+007A and the accented letter is U+00E9, which gives the third order. An
    // empty set is stored as empty text and reads back as an empty set.
    const std::vector<std::pair<std::set<std::string>, std::string>> cases{
        {{"b", "a"}, "a\nb"}, {{}, ""}, {{"\u00E9", "z", "Z"}, "Z\nz\n\u00E9"}, // code-point order
    };
    int announcements = 0;
    Connection counter = s.objectWillChange.connect([&] { ++announcements; });
    for (const auto& [ids, stored] : cases) {
        SCOPED_TRACE(stored);
        announcements = 0;
        s.setCalendarExcludedIDs(ids);
        EXPECT_EQ(sim.defaults.stringValue("calendarExcludedIDs"), stored);
        EXPECT_EQ(s.calendarExcludedIDs(), ids);
        // One announcement per call, also for the empty set.
        EXPECT_EQ(announcements, 1);
    }
}

// A stamp counts only when it is greater than 0, which NaN and minus infinity are not. Plus
// infinity is greater, and is brought down to the distant future so that callers get a usable
// date.
TEST_F(SettingsTest, LastCalendarCheckReadsOnlyPositiveStamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        DefaultsValue stored;
        std::optional<Date> expected;
    };
    const std::vector<Case> cases{
        {"zero means never", 0.0, std::nullopt},
        {"negative", -5.0, std::nullopt},
        {"not a number", nan, std::nullopt},
        {"minus infinity", -inf, std::nullopt},
        {"plus infinity", inf, Date::distantFuture()},
        {"a stamp", 1000.5, Date::since2001(1000.5)},
        {"an integer stamp", std::int64_t{1000}, Date::since2001(1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.defaults.set("calendarLastCheckAt", c.stored);
        EXPECT_EQ(state().calendarLastCheck(), c.expected);
    }
}

TEST_F(SettingsTest, RecordingACalendarCheckStoresNowSince2001AndTheStatusWithoutAnnouncing) {
    AppState& s = state();
    // Moves the clock by a fraction, so a stamp cut to whole seconds would not match.
    sim.runLoop.advance(12.5);
    int announcements = 0;
    Connection counter = s.objectWillChange.connect([&] { ++announcements; });
    s.recordCalendarCheck("2 meetings with a link");
    EXPECT_EQ(sim.defaults.doubleValue("calendarLastCheckAt"), now().secondsSince2001());
    EXPECT_EQ(sim.defaults.stringValue("calendarLastCheckStatus"), "2 meetings with a link");
    EXPECT_EQ(s.calendarLastCheck(), now());
    // Two settings were stored by the call above, and neither may announce a change.
    EXPECT_EQ(announcements, 0);
}

TEST_F(SettingsTest, SandboxedWheneverTheVariableIsSetEvenEmpty) {
    EXPECT_FALSE(AppState::isSandboxed());
    // Only the presence of the variable matters; its text is not looked at.
    sim.environment.variables["APP_SANDBOX_CONTAINER_ID"] = "";
    EXPECT_TRUE(AppState::isSandboxed());
    sim.environment.variables.erase("APP_SANDBOX_CONTAINER_ID");
    EXPECT_FALSE(AppState::isSandboxed()) << "evaluated anew at every call";
}

// The date to arm is the meeting's start minus the lead time. With 15 minutes that is 900 s before
// a meeting 3600 s away, so 2700 s from now; with -10 it falls 600 s after the start.
TEST_F(SettingsTest, LeadTimeIsComputedInDoubleForAnyStoredInteger) {
    AppState& s = state();
    EXPECT_EQ(AppState::leadMinuteOptions(), (std::vector<std::int64_t>{1, 5, 10, 15, 30}));
    const Date meeting = now() + 3600;
    s.nextMeeting = UpcomingMeeting{"Standup", meeting, "Zoom"};
    for (std::int64_t minutes :
         {std::int64_t{15}, std::int64_t{0}, std::int64_t{-10}, std::numeric_limits<std::int64_t>::max(),
          std::numeric_limits<std::int64_t>::min()}) {
        SCOPED_TRACE(minutes);
        sim.defaults.set("calendarLeadMinutes", minutes);
        // The conversion comes before the multiplication: the largest 64-bit integer times 60
        // would overflow as an integer, but is an ordinary finite double.
        const double expected = static_cast<double>(minutes) * 60.0;
        EXPECT_EQ(s.calendarLeadSeconds(), expected);
        ASSERT_TRUE(s.nextArmDate().has_value());
        EXPECT_EQ(*s.nextArmDate(), meeting - expected);
    }
}

TEST_F(SettingsTest, PauseStampsFromOutsideReadSafely) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Pause stamps count seconds since 1970, while the calendar check stamp counts from 2001.
    const double t = now().secondsSince1970();
    AppState& s = state();
    struct Case {
        const char* name;
        DefaultsValue stored;
        bool paused;
        bool indefinitely;
    };
    // A pause holds while its stamp is strictly later than now, so a stamp equal to now has
    // lapsed. It reads as indefinite only when more than 365 days ahead: 31536000 s is still a
    // dated pause, 31622400 s is not. Text has the wrong type and reads as the default 0, which
    // means no pause.
    const std::vector<Case> cases{
        {"zero", 0.0, false, false},
        {"negative", -1.0, false, false},
        {"not a number", nan, false, false},
        {"minus infinity", -inf, false, false},
        {"one second ago", t - 1, false, false},
        {"exactly now", t, false, false},
        {"in an hour", t + 3600, true, false},
        {"in exactly 365 days", t + 31536000.0, true, false},
        {"in 366 days", t + 31622400.0, true, true},
        {"distant future", Date::kDistantFutureSince1970, true, true},
        {"plus infinity", inf, true, true},
        {"stored as an integer", std::int64_t{static_cast<std::int64_t>(t) + 60}, true, false},
        {"stored as text", std::string("soon"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.defaults.set("autoArmPausedUntil", c.stored);
        // Reading the pause must leave the stored stamp alone, lapsed or not.
        const auto writes = sim.defaults.writes().size();
        EXPECT_EQ(s.isAutoArmPaused(), c.paused);
        EXPECT_EQ(s.isAutoArmPausedIndefinitely(), c.indefinitely);
        EXPECT_EQ(sim.defaults.writes().size(), writes) << "a lapsed pause is not rewritten";
    }
    sim.defaults.set("autoArmPausedUntil", inf);
    // Infinity is replaced by the distant future here as well, so the returned date stays finite.
    EXPECT_EQ(s.autoArmPausedUntil(), Date::distantFuture());
}

// Values outside the range are refused, not wrapped: 4294967296 would otherwise become 0 and -1
// would become 4294967295, each a different but valid value. 35 and 768 are the defaults of the
// global hot key.
TEST(HotKeyValue, OnlyTheUnsigned32BitRangeIsAHotKeyValue) {
    const std::vector<std::pair<std::int64_t, std::optional<std::uint32_t>>> cases{
        {0, 0u},
        {35, 35u},
        {768, 768u},
        {4294967295, 4294967295u},
        {4294967296, std::nullopt},
        {-1, std::nullopt},
        {std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(hotKeyValue(stored), expected);
    }
}

} // namespace
} // namespace qc::test
