/*
 * Checks the clipboard, key press and paste guard commands by the line and message at which each
 * script stops. It also searches what the runner logged, so that a failure cannot reveal the
 * clipboard's contents.
 */
#include "FailingLines.h"

#include "scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qc {
namespace {

// The failures say what was found, never what the clipboard holds.
TEST(PasteCommands, FailWithWhatTheyFoundAndNeverTheClipboardText) {
    const std::string held = "clipboard set ghp_ repeat 36 q\n"
                             "privacy on\n"
                             "key press cmd+v\n";
    const std::vector<FailingLine> cases{
        {"a held paste expected to pass", held + "expect paste passed\n", 4, "expected passed, saw held"},
        {"a notice other than expected", held + "expect notice none\n", 4,
         "expected none, saw \"Looks like an API key \u00B7 press \u2318V again to paste anyway\""},
        {"no press yet", "expect paste held\n", 1, "no key was pressed"},
        {"a key that is not named", "key press cmd+shift\n", 1,
         "usage: key press [cmd+][shift+][opt+][ctrl+][caps+][fn+]KEY|none [code N] [repeat]"},
        {"no characters without a code", "key press cmd+none\n", 1,
         "usage: key press [cmd+][shift+][opt+][ctrl+][caps+][fn+]KEY|none [code N] [repeat]"},
        {"a guard state", held + "expect paste guard idle\n", 4, "expected idle, saw running"},
        {"no summary yet", "expect suppression apps none\n", 1, "expected a summary, saw none"},
        {"a summary of other applications",
         "app launch com.apple.mail Mail\nprivacy on\nadvance 3\nprivacy off\nexpect suppression apps "
         "Slack\n",
         5, "expected \"Slack\", saw \"Mail\""},
        {"a repeat without its count", "clipboard set a repeat\n", 1,
         "usage: clipboard set PIECE... (a piece is TEXT or repeat N TEXT)"},
    };
    // The loop is written out here, since expectEachFails keeps its log to itself and the last
    // check needs it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream log;
        ScenarioRunner runner(log);
        std::istringstream in(c.text);
        ASSERT_FALSE(runner.run(in, "inline.scn"));
        ASSERT_TRUE(runner.failure());
        EXPECT_EQ(runner.failure()->line, c.line);
        EXPECT_EQ(runner.failure()->message, c.message);
        // Four q in a row occur in the joined text but not in the script, which spells it as a
        // count and one letter. Echoing the command would therefore pass, while printing the
        // clipboard would not.
        EXPECT_EQ(log.str().find("qqqq"), std::string::npos) << "the text itself is never printed";
    }
}

} // namespace
} // namespace qc
