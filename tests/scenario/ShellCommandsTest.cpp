/*
 * Checks the commands around the application's shell: status item, hot keys, badge, settings
 * window, alerts, menu and quitting. The failure table pins the line and the text for each; the
 * second test changes the surroundings while the application is not running and starts it again.
 */
#include "FailingLines.h"

#include "scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(ShellCommands, FailWithWhatTheyFound) {
    // Every script starts from a fresh application, so the badge has no tip yet, no settings
    // window has been opened and no alert shown. One second later the popover is open, which the
    // case about open windows relies on. A combination taken beforehand is refused when bound, and
    // a wrong menu title is answered with the full list of items.
    const std::vector<FailingLine> cases{
        {"a hidden status item", "status visible no\npopover open\n", 2,
         "the status item cannot be reached: the settings window opened instead"},
        {"nothing runs after the quit", "quit\nadvance 1\n", 2,
         "the application has quit (\"restart\" starts it again)"},
        {"a binding that must take", "hotkey take cmd+shift+k\nhotkey bind toggle cmd+shift+k bound\n", 2,
         "expected bound, saw refused"},
        {"a combination that names no key", "hotkey press cmd+shift+pp\n", 1,
         "usage: hotkey press COMBINATION, a combination such as cmd+shift+p (modifiers cmd, shift, opt, "
         "ctrl; key<code> for a raw key)"},
        {"the hot key's combination", "expect hotkey toggle ctrl+p\n", 1, "expected ctrl+p, saw cmd+shift+p"},
        {"the badge before any refresh", "expect badge tip \"Quietcurtain\"\n", 1,
         "expected \"Quietcurtain\", saw \"\""},
        {"what is open", "advance 1\nexpect open settings\n", 2, "expected settings, saw popover"},
        {"a pane before the settings window opened", "expect settings pane Permissions\n", 1,
         "the settings window was never opened"},
        {"the pane the settings window shows", "send openPreferences\nexpect settings pane Permissions\n", 2,
         "expected Permissions, saw Protection Rules"},
        {"an alert that was not shown", "expect alert \"Quit Quietcurtain?\"\n", 1,
         "expected \"Quit Quietcurtain?\", no alert was shown"},
        {"a menu item", "menu choose \"Preferences\"\n", 1,
         "no menu item \"Preferences\"; the menu holds \"About Quietcurtain\" \"Settings…\" \"Hide "
         "Quietcurtain\" "
         "\"Quit Quietcurtain\" \"Undo\" \"Redo\" \"Cut\" \"Copy\" \"Paste\" \"Select All\""},
    };
    expectEachFails(cases);
}

TEST(ShellCommands, TheDesktopAndTheDefaultsCanChangeWhileTheApplicationIsGone) {
    std::ostringstream log;
    ScenarioRunner runner(log);
    // After the quit, advancing time would fail, but taking a combination, writing a default and
    // asking whether the application runs still work. The stored modifiers are read at the
    // restart: the hot key comes back with ctrl added to its usual cmd+shift+p, the combination
    // taken meanwhile.
    std::istringstream in("quit\n"
                          "hotkey take cmd+shift+p\n"
                          "defaults set globalHotkeyModifiers int 4864\n"
                          "expect running no\n"
                          "restart\n"
                          "expect running yes\n"
                          "expect hotkey toggle ctrl+cmd+shift+p\n");
    EXPECT_TRUE(runner.run(in, "inline.scn")) << log.str();
}

} // namespace
} // namespace qc
