#include "shortcuts/ActionsFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qc::shortcuts {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Why an executable file cannot be trusted to run as the user; none when it can. The system's own
// programs (root's) may be linked in as actions.
std::optional<std::string> distrustFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        return "the action " + path + " belongs to another user (user id " + std::to_string(info.st_uid) +
               "), so it does not run";
    }
    if (info.st_mode & S_IWOTH) {
        return "any user may write to the action " + path +
               ", so it does not run; make it yours alone "
               "(chmod 755 '" +
               path + "')";
    }
    return std::nullopt;
}

} // namespace

std::string ActionsFolder::pathFor(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/quietcurtain/shortcuts";
    if (home && home[0] == '/') return std::string(home) + "/.config/quietcurtain/shortcuts";
    return {};
}

std::string ActionsFolder::defaultPath() {
    return pathFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

bool ActionsFolder::isActionName(std::string_view name) {
    return !name.empty() && name.front() != '.' &&
           name.find_first_of(std::string_view("/\n\0", 3)) == std::string_view::npos;
}

std::optional<std::string> ActionsFolder::distrust() const {
    struct stat info {};
    if (path_.empty() || ::stat(path_.c_str(), &info) != 0) return std::nullopt;
    if (info.st_uid != ::geteuid()) {
        return "the actions folder " + path_ + " belongs to another user (user id " +
               std::to_string(info.st_uid) +
               "), so its actions do not run; keep your actions in a folder of " + "your own";
    }
    if (info.st_mode & S_IWOTH) {
        return "any user may write to the actions folder " + path_ +
               ", so its actions do not run; make it yours alone (chmod 700 '" + path_ + "')";
    }
    return std::nullopt;
}

std::vector<std::string> ActionsFolder::executableNames() const {
    std::vector<std::string> found;
    if (path_.empty() || distrust()) return found;
    DIR* dir = ::opendir(path_.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (isActionName(name) && isExecutableFile(path_ + "/" + name)) found.push_back(name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> ActionsFolder::names() const {
    std::vector<std::string> found = executableNames();
    std::erase_if(found,
                  [this](const std::string& name) { return distrustFile(path_ + "/" + name).has_value(); });
    return found;
}

std::optional<std::string> ActionsFolder::executableFor(std::string_view name) const {
    if (path_.empty() || !isActionName(name) || distrust()) return std::nullopt;
    std::string file = path_ + "/" + std::string(name);
    if (!isExecutableFile(file) || distrustFile(file)) return std::nullopt;
    return file;
}

std::optional<std::string> ActionsFolder::distrustAction(std::string_view name) const {
    if (path_.empty() || !isActionName(name)) return std::nullopt;
    const std::string file = path_ + "/" + std::string(name);
    if (!isExecutableFile(file)) return std::nullopt;
    return distrustFile(file);
}

int runAndWait(const std::string& program, const std::vector<std::string>& arguments, bool searchPath,
               bool quiet) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int error = searchPath
                          ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                          : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return 127;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

} // namespace qc::shortcuts
