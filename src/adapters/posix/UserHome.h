#pragma once

#include <optional>
#include <string>

namespace qc {

// The user's home folder, where the settings, the actions and the autostart entry are found: HOME when
// it is an absolute path, else the home the password database gives for the user (when absolute); none
// when neither is known. An empty or relative HOME is no home: it would put the user's files below
// whatever folder the program was started from.
std::optional<std::string> userHomeFolder(const char* home, const std::optional<std::string>& passwordHome);

// The home the password database gives for the user the process runs as; none when it has no entry.
std::optional<std::string> passwordDatabaseHome();

// Makes HOME the user's home folder for this process and every program it starts (before any thread
// runs); false, with HOME left as it was, when there is none.
bool settleHomeVariable();

} // namespace qc
