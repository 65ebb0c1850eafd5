#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qc::shortcuts {

// The names of the two built-in actions, the ones the Focus controller runs.
inline constexpr const char* kDoNotDisturbOn = "Quietcurtain DND On";
inline constexpr const char* kDoNotDisturbOff = "Quietcurtain DND Off";

// The command line of quietcurtain-shortcuts (arguments after the program's name):
//   list       the names of the actions that can run, one a line: the user's own, then the two built-in
//              ones where a desktop's do-not-disturb can be switched (a user's action of the same name
//              stands in for the built-in one);
//   run NAME   runs one; its exit status is the action's, or 1 with a message on err.
// Where the actions folder cannot be trusted (ActionsFolder::distrust; its folders are checked from home
// down) both end with status 1 and say why on err: nothing is listed and nothing runs, built-in actions
// included. Returns the exit status; 2 for a command line it does not know.
int runTool(const std::vector<std::string>& arguments, const std::string& actionsFolder,
            const std::string& home, std::ostream& out, std::ostream& err);

} // namespace qc::shortcuts
