/*
 * Checks the commands for windows, displays, desktop pictures and the panels that cover them. A
 * table of scripts must fail with the state they found. A single longer script then shows what a
 * restart keeps and what it takes away.
 */
#include "FailingLines.h"

#include "scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(DesktopCommands, FailWithWhatTheyFound) {
    // Three lines: Slack's window, covered once Privacy Mode is on.
    const std::string desktop = "app launch com.tinyspeck.slackmacgap Slack\n"
                                "window open chat com.tinyspeck.slackmacgap 10 40 400 300\n"
                                "privacy on\n";
    const std::vector<FailingLine> cases{
        {"an application that does not run", "window open w com.example.none 0 0 10 10\n", 1,
         "\"com.example.none\" does not run"},
        {"a window never opened", "window close nothing\n", 1, "no open window nothing"},
        {"a display that is not there", "display remove 2\n", 1, "no display 2"},
        {"a covered window expected uncovered", desktop + "expect window chat uncovered\n", 4,
         "expected uncovered, saw covered by panel #103 level 0 \"Slack Hidden for Privacy\""},
        {"covered windows other than expected", desktop + "expect covered none\n", 4,
         "expected covered none, saw chat"},
        {"a cover of another kind", desktop + "expect desktop 1 iconsOnly\n", 4,
         "expected iconsOnly, saw iconsAndWidgets picture"},
        {"a backdrop shown", desktop + "expect backdrop 1 off\n", 4, "expected off, saw 1 backdrops"},
        {"a desktop picture", "expect wallpaper 1 /a.jpg\n", 1, "expected /a.jpg, saw none"},
    };
    expectEachFails(cases);
}

TEST(DesktopCommands, TheDesktopOutlivesARestartButTheApplicationsPanelsDoNot) {
    std::ostringstream log;
    ScenarioRunner runner(log);
    // Display 2 and the chat window are set up once, before the restart. Right after it there are
    // no panels and nothing is covered. Switching privacy on again covers the same window and
    // display 2, although neither was added a second time, so both must have outlived the
    // application.
    std::istringstream in("display add 2 1920 1080\n"
                          "app launch com.tinyspeck.slackmacgap Slack\n"
                          "window open chat com.tinyspeck.slackmacgap 10 40 400 300\n"
                          "privacy on\n"
                          "expect covered chat\n"
                          "restart\n"
                          "expect panels 0\n"
                          "expect covered none\n"
                          "privacy on\n"
                          "expect covered chat\n"
                          "expect desktop 2 iconsAndWidgets picture\n");
    EXPECT_TRUE(runner.run(in, "inline.scn")) << log.str();
}

} // namespace
} // namespace qc
