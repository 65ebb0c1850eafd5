/*
 * Checks the commands that drive and inspect calls: capture of the microphone, the camera, the
 * indicator and the expectations about privacy. The first test feeds a table to expectEachFails,
 * which wants each script to stop at a given line with a given message. The second runs one long
 * script to its end, across a restart.
 */
#include "FailingLines.h"

#include "scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(CallCommands, FailWithWhatTheyFound) {
    // Three lines: a Zoom call armed and heard.
    const std::string call = "microphone capture us.zoom.xos\n"
                             "advance 1\n"
                             "expect privacy on\n";
    // Line numbers count from the start of the whole script, so the first line after the three of
    // the shared opening is 4. The case that goes on after a release adds three lines and stops at
    // 6, as the call is no longer active ten seconds after the microphone was let go.
    const std::vector<FailingLine> cases{
        {"a release of what does not capture", "microphone release us.zoom.xos\n", 1,
         "nothing of us.zoom.xos captures"},
        {"a process named by a pid that is not a number", "microphone capture pid zoom\n", 1,
         "usage: microphone capture BUNDLEID | microphone capture pid N"},
        {"an indicator on a display that is not there", "indicator on 2\n", 1, "no display 2"},
        {"a name other than the call's", call + "expect call app Teams\n", 4,
         "expected \"Teams\", saw \"Zoom\""},
        {"a countdown while the call is heard", call + "expect call ending in 10\n", 4,
         "expected in 10, saw none"},
        {"a call that goes on", call + "microphone release us.zoom.xos\nadvance 10\nexpect call active on\n",
         6, "expected on, saw off"},
        {"switch-offs other than expected", call + "privacy off\nexpect disarms callEnded\n", 5,
         "expected callEnded, saw user"},
        {"an ignored application not listed", "list remove ignoredApps us.zoom.xos\n", 1,
         "ignoredApps lacks us.zoom.xos"},
    };
    expectEachFails(cases);
}

TEST(CallCommands, ACallGoesOnAcrossARestart) {
    std::ostringstream log;
    ScenarioRunner runner(log);
    // Nothing captures anew after the restart, so privacy coming back within a second rests on the
    // microphone and camera that were still in use. The release alone does not end it, even after
    // 11 seconds; 11 seconds after the camera stops too, it is off.
    std::istringstream in("app launch us.zoom.xos zoom.us\n"
                          "microphone capture us.zoom.xos\n"
                          "camera on\n"
                          "advance 5\n"
                          "restart\n"
                          "expect privacy off\n"
                          "expect disarms quit\n"
                          "advance 1\n"
                          "expect privacy on\n"
                          "expect call app Zoom\n"
                          "microphone release us.zoom.xos\n"
                          "advance 11\n"
                          "expect privacy on\n" // the camera runs on
                          "camera off\n"
                          "advance 11\n"
                          "expect privacy off\n");
    EXPECT_TRUE(runner.run(in, "inline.scn")) << log.str();
}

} // namespace
} // namespace qc
