/*
 * Tests the runner itself: how it stops at a failing line, rejects malformed input, splits a line
 * into words and carries state over a restart. Most tests go through runText, which gives each
 * script its own runner. The restart test keeps one runner and runs two scripts on it, with a
 * direct call to restart() between them.
 */
#include "scenario/ScenarioRunner.h"

#include <gtest/gtest.h>
#include <sstream>

namespace qc {
namespace {

// Holds its own copy of the failure, as the runner that reported it is gone once runText returns.
struct RunResult {
    bool ok = false;
    std::optional<ScenarioRunner::Failure> failure;
};

RunResult runText(const std::string& text) {
    std::ostringstream log;
    ScenarioRunner runner(log);
    std::istringstream in(text);
    RunResult result;
    result.ok = runner.run(in, "inline.scn");
    result.failure = runner.failure();
    return result;
}

TEST(ScenarioRunner, StopsAtTheFirstFailedLineAndSaysWhatItSaw) {
    auto result = runText("privacy on\n\n# comment\nexpect privacy off\nexpect privacy on\n");
    ASSERT_FALSE(result.ok);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->line, 4);
    EXPECT_EQ(result.failure->message, "expected off, saw on");
}

TEST(ScenarioRunner, RejectsMalformedLines) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    // The limit of 86400 seconds is checked on both sides of plausible input: half a second over
    // is refused, and so are 1e18 and 1e308, each quoted as it was typed. A word that is no number
    // gets the usage text instead.
    const Case cases[] = {
        {"unknown verb", "jump 3\n", "unknown command \"jump\""},
        {"unclosed quote", "expect summary \"No\n", "unclosed quote"},
        {"bad number", "advance soon\n", "usage: advance SECONDS"},
        {"beyond the clock", "advance 1e308\n",
         "advance takes at most 86400 seconds (one day) at a time: 1e308"},
        {"beyond any run", "advance 1e18\n", "advance takes at most 86400 seconds (one day) at a time: 1e18"},
        {"over a day", "advance 86400.5\n",
         "advance takes at most 86400 seconds (one day) at a time: 86400.5"},
        {"unknown setting", "set hideEverything on\n", "unknown setting hideEverything"},
        {"wrong type", "set calendarLeadMinutes many\n", "not an integer: many"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = runText(c.text);
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.failure->message, c.message);
    }
}

TEST(ScenarioRunner, SplitsQuotedWords) {
    // Escaped quotes stay inside the third word, and what follows the # is dropped, so the line
    // gives expect, summary and one quoted word.
    auto words = ScenarioRunner::split(R"(expect summary "a \"b\" c" # trailing)");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[2], "a \"b\" c");
}

TEST(ScenarioRunner, RestartKeepsDefaultsAndClockButNotLiveState) {
    std::ostringstream log;
    ScenarioRunner runner(log);
    std::istringstream in("set hideWidgets off\nadvance 100\nprivacy on\n");
    ASSERT_TRUE(runner.run(in, "inline.scn"));
    Date before = runner.sim().runLoop.now();
    runner.restart();
    // The clock goes on from where it stood; only the quit's waits for the Focus's runs (up to 5 s each)
    // have passed.
    const double waited = runner.sim().runLoop.now().secondsSince1970() - before.secondsSince1970();
    // A clock set back to its start would give about -100 here, because the first script advanced
    // it by 100 seconds.
    EXPECT_GE(waited, 0);
    EXPECT_LE(waited, 10);
    // The setting must come back as stored, while privacy is off and the session begun before the
    // restart counts as ended.
    std::istringstream after(
        "expect privacy off\nexpect setting hideWidgets false\nexpect session 0 ended\n");
    EXPECT_TRUE(runner.run(after, "after.scn"));
}

} // namespace
} // namespace qc
