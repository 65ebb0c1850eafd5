#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qc::shortcuts {

// The user's own actions: executables kept in one folder, each run by its file name. A name is only
// ever looked up in that folder and handed to the action as its one argument; no shell sees it. What
// lies in the folder runs as the user, so a folder that another user could have filled (one any user may
// write, or one another user owns) offers no action at all.
class ActionsFolder {
public:
    explicit ActionsFolder(std::string path) : path_(std::move(path)) {}

    // $XDG_CONFIG_HOME/quietcurtain/shortcuts (an absolute XDG_CONFIG_HOME only, as the base-directory
    // rules say), else ~/.config/quietcurtain/shortcuts; empty when neither is known.
    static std::string defaultPath();
    static std::string pathFor(const char* xdgConfigHome, const char* home);

    // A name that stays inside the folder: not empty, no slash or NUL, not "." or "..", and not hidden
    // (a leading dot), so a dot-file never runs as an action; no line feed either, which the list of
    // names, one a line, could not carry.
    static bool isActionName(std::string_view name);

    const std::string& path() const { return path_; }
    // Why the folder cannot be trusted with the user's actions, in words; none when it can, or when it
    // does not exist.
    std::optional<std::string> distrust() const;
    // Why the action of this name cannot be trusted, in words: its file (where a link leads) belongs to
    // another user than the user or the system (root), or any user may write to it. None when it can, or
    // when there is no such executable file.
    std::optional<std::string> distrustAction(std::string_view name) const;
    // The names of the executable files in the folder that can be trusted, sorted; empty when it does not
    // exist or cannot be trusted.
    std::vector<std::string> names() const;
    // The names of every executable file in the folder, trusted or not, sorted; empty when the folder does
    // not exist or cannot be trusted.
    std::vector<std::string> executableNames() const;
    // The file that runs the action of this name; none when the name is not an action's (or the folder or
    // the file cannot be trusted).
    std::optional<std::string> executableFor(std::string_view name) const;

private:
    std::string path_;
};

// Runs program with arguments (never through a shell), standard output and error passed on, and waits
// for it: its exit status, 128 + the signal for a program a signal ended, 127 when it could not start.
int runAndWait(const std::string& program, const std::vector<std::string>& arguments, bool searchPath = false,
               bool quiet = false);

} // namespace qc::shortcuts
