/*
 * Drives the popover through script commands that open it, tap, toggle and read it by the visible
 * titles. Failing scripts are checked through the shared table helper; a passing one follows the
 * popover over a restart.
 */
#include "FailingLines.h"

#include "scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(PopoverCommands, FailWithWhatTheyFound) {
    const std::vector<FailingLine> cases{
        {"closed at launch", "popover expect text \"Protect Now\"\n", 1,
         "the popover is closed (\"popover open\" first)"},
        {"closed again", "popover open\npopover close\npopover toggle \"Privacy Mode\"\n", 3,
         "the popover is closed (\"popover open\" first)"},
        {"closed by a restart", "popover open\nrestart\npopover tap \"Protect Now\"\n", 3,
         "the popover is closed (\"popover open\" first)"},
        {"a disabled switch", "popover open\npopover toggle \"Hide Desktop Icons\"\n", 2,
         "the switch \"Hide Desktop Icons\" is disabled"},
        {"a text, not a switch", "popover open\npopover toggle \"Quietcurtain\"\n", 2,
         "no switch titled \"Quietcurtain\""},
        {"a switch in the other state", "popover open\npopover expect switch \"Privacy Mode\" on\n", 2,
         "expected on, saw off"},
        {"a tool tip", "popover open\npopover expect help \"Hide Mac Widgets\" \"x\"\n", 2,
         "expected \"x\", saw \"\""},
        {"no action sent", "expect actions openPreferences\n", 1, "expected openPreferences, saw none"},
    };
    expectEachFails(cases);
}

TEST(PopoverCommands, RestartBuildsAFreshPopoverOnTheNewApplication) {
    std::ostringstream log;
    ScenarioRunner runner(log);
    // Privacy is on when the restart comes, so the switch reading off afterwards shows the new
    // application's state. The popover has to be opened again before that. Tapping the button then
    // turns privacy on, and its text changes.
    std::istringstream in("popover open\n"
                          "popover toggle \"Privacy Mode\"\n"
                          "restart\n"
                          "popover open\n"
                          "popover expect switch \"Privacy Mode\" off\n"
                          "popover tap \"Protect Now\"\n"
                          "expect privacy on\n"
                          "popover expect text \"End Protection\"\n");
    EXPECT_TRUE(runner.run(in, "inline.scn")) << log.str();
}

} // namespace
} // namespace qc
