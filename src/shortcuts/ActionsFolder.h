#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qc::shortcuts {

// One action, opened once: the file that was judged is the file that runs, whatever happens to its
// name meanwhile.
class Action {
public:
    Action(int file, std::string path) : file_(file), path_(std::move(path)) {}
    Action(Action&& other) noexcept;
    Action& operator=(Action&& other) noexcept;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    ~Action();

    const std::string& path() const { return path_; }
    // Runs the opened file with arguments (never through a shell), standard output and error passed on,
    // and waits for it: as runAndWait.
    int runAndWait(const std::vector<std::string>& arguments) const;

private:
    int file_ = -1;
    std::string path_;
};

// The user's own actions: executables kept in one folder, each run by its file name. A name is only
// ever looked up in that folder and handed to the action as its one argument; no shell sees it. What
// lies in the folder runs as the user, so a folder that another user could have filled offers no action
// at all: one that others than the user may write (its group or any user), one another user owns, or one
// below a folder that another user could have changed, from the user's home down (one that others may
// write, one that belongs to another user than the user or the system, or a link).
class ActionsFolder {
public:
    // home: the user's home, where the folders that are checked begin; a folder outside it is checked
    // from the root down.
    ActionsFolder(std::string path, std::string home) : path_(std::move(path)), home_(std::move(home)) {}

    // $XDG_CONFIG_HOME/quietcurtain/shortcuts (an absolute XDG_CONFIG_HOME only, as the base-directory
    // rules say), else ~/.config/quietcurtain/shortcuts; empty when neither is known.
    static std::string defaultPath();
    static std::string pathFor(const char* xdgConfigHome, const char* home);
    // $HOME; empty when it is not an absolute path.
    static std::string defaultHome();

    // A name that stays inside the folder: not empty, no slash or NUL, not "." or "..", and not hidden
    // (a leading dot), so a dot-file never runs as an action; no line feed either, which the list of
    // names, one a line, could not carry.
    static bool isActionName(std::string_view name);

    const std::string& path() const { return path_; }
    // Why the folder cannot be trusted with the user's actions, in words; none when it can, or when it
    // does not exist.
    std::optional<std::string> distrust() const;

    // What opening the action of a name found: the action, ready to run; why it cannot be trusted (its
    // file, or the file a link leads to, belongs to another user than the user or the system (root),
    // others than the user may write to it, or a link leads it through a folder another user could have
    // changed); or neither, when there is no such executable file (or the folder cannot be trusted).
    struct Opening {
        std::optional<Action> action;
        std::optional<std::string> distrust;
    };
    Opening open(std::string_view name) const;

    // Why the action of this name cannot be trusted, in words (see open); none when it can, or when there
    // is no such executable file.
    std::optional<std::string> distrustAction(std::string_view name) const;
    // The names of the executable files in the folder that can be trusted, sorted; empty when it does not
    // exist or cannot be trusted.
    std::vector<std::string> names() const;
    // The names of every executable file in the folder, trusted or not, sorted; empty when the folder does
    // not exist or cannot be trusted.
    std::vector<std::string> executableNames() const;

private:
    struct Folder;
    // The folder, opened from the home down; or why it cannot be trusted; or neither when it is missing.
    Folder openFolder() const;

    std::string path_;
    std::string home_;
};

// Runs program with arguments (never through a shell), standard output and error passed on, and waits
// for it: its exit status, 128 + the signal for a program a signal ended, 127 when it could not start.
// With a time limit (seconds, above 0) a program still running then is killed (128 + SIGKILL).
int runAndWait(const std::string& program, const std::vector<std::string>& arguments, bool searchPath = false,
               bool quiet = false, double limitSeconds = 0);

} // namespace qc::shortcuts
