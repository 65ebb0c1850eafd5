#include "shortcuts/ActionsFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace qc::shortcuts {

namespace {

// A descriptor closed with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Others than the owner: the users of the file's group, and every user.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

bool ownedByUserOrSystem(const struct stat& info) {
    return info.st_uid == ::geteuid() || info.st_uid == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The parts of a path between its slashes, "." left out; none when ".." is among them.
std::optional<std::vector<std::string>> partsOf(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

bool isExecutable(int file) {
    if (::faccessat(file, "", X_OK, AT_EMPTY_PATH) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    return ::access(("/proc/self/fd/" + std::to_string(file)).c_str(), X_OK) == 0;
}

// Why an action's file cannot be trusted to run as the user; none when it can. The system's own programs
// (root's) may be linked in as actions.
std::optional<std::string> distrustFile(const std::string& path, const struct stat& info) {
    if (!ownedByUserOrSystem(info)) {
        return "the action " + path + " belongs to another user (user id " + std::to_string(info.st_uid) +
               "), so it does not run";
    }
    if (info.st_mode & kOthersWrite) {
        return "other users may write to the action " + path +
               ", so it does not run; make it yours alone (chmod 755 '" + path + "')";
    }
    return std::nullopt;
}

// Why the file a link in the actions folder leads to could have been put there by another user: a
// folder it lies in, from the root down, that belongs to another user than the user or the system, or
// that others may write. The file is the one already opened (file, info); none when it can be trusted.
std::optional<std::string> distrustWhereItLies(const std::string& action, int file, const struct stat& info) {
    char target[PATH_MAX + 1];
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(file)).c_str(), target, sizeof target - 1);
    const std::string leadsTo(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    const std::string unclear =
        "the action " + action + " is a link that cannot be followed safely, so it does not run";
    const auto parts = partsOf(leadsTo);
    if (leadsTo.empty() || leadsTo.front() != '/' || !parts || parts->empty()) return unclear;
    Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string at = "/";
    for (std::size_t i = 0;; ++i) {
        struct stat seen {};
        if (!folder.valid() || ::fstat(folder.get(), &seen) != 0) return unclear;
        if (!ownedByUserOrSystem(seen)) {
            return "the action " + action + " leads to " + leadsTo + ", below the folder " + at +
                   " that belongs to another user (user id " + std::to_string(seen.st_uid) +
                   "), so it does not run";
        }
        if (seen.st_mode & kOthersWrite) {
            return "the action " + action + " leads to " + leadsTo + ", below the folder " + at +
                   " that other users may write, so it does not run";
        }
        const std::string& part = (*parts)[i];
        if (i + 1 == parts->size()) {
            // The name there still holds the very file that was opened.
            struct stat named {};
            if (::fstatat(folder.get(), part.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                named.st_dev != info.st_dev || named.st_ino != info.st_ino)
                return unclear;
            return std::nullopt;
        }
        folder = Fd(::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        at = joined(at, part);
    }
}

// Opens the entry name of the folder (open as folderFd, at path folder) as an action and judges what
// was opened.
ActionsFolder::Opening openIn(int folderFd, const std::string& folder, const std::string& name) {
    ActionsFolder::Opening opening;
    const std::string path = joined(folder, name);
    Fd file(::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) return opening;
    const bool link = S_ISLNK(info.st_mode);
    if (link) {
        // A link in the user's own folder is the user's: the file it leads to is the action.
        file = Fd(::openat(folderFd, name.c_str(), O_PATH | O_CLOEXEC));
        if (!file.valid() || ::fstat(file.get(), &info) != 0) return opening;
    }
    if (!S_ISREG(info.st_mode) || !isExecutable(file.get())) return opening;
    opening.distrust = distrustFile(path, info);
    if (!opening.distrust && link) opening.distrust = distrustWhereItLies(path, file.get(), info);
    if (!opening.distrust) opening.action.emplace(file.release(), path);
    return opening;
}

// A descriptor that becomes readable when the process pid ends (-1 where the system has none). The
// system call, as this C library declares its wrapper without C linkage.
int openProcess(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int statusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

// Waits for the child pid; past limitSeconds (above 0) it is killed first. Its status as runAndWait's.
int waitFor(pid_t pid, double limitSeconds) {
    if (limitSeconds > 0) {
        const int ended = openProcess(pid);
        if (ended >= 0) {
            const auto limit = std::chrono::ceil<std::chrono::milliseconds>(
                std::chrono::duration<double>(std::min(limitSeconds, 86400.0)));
            const auto deadline = std::chrono::steady_clock::now() + limit;
            for (;;) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                pollfd p{ended, POLLIN, 0};
                const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
                if (ready < 0 && errno == EINTR) continue;
                // Not reaped yet, so the id is still the child's.
                if (ready == 0) ::kill(pid, SIGKILL);
                break;
            }
            ::close(ended);
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    return statusOf(status);
}

} // namespace

Action::Action(Action&& other) noexcept
    : file_(std::exchange(other.file_, -1)), path_(std::move(other.path_)) {}

Action& Action::operator=(Action&& other) noexcept {
    if (this != &other) {
        if (file_ >= 0) ::close(file_);
        file_ = std::exchange(other.file_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Action::~Action() {
    if (file_ >= 0) ::close(file_);
}

int Action::runAndWait(const std::vector<std::string>& arguments) const {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path_.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        // Only what is safe between fork and exec from here.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null > 0) {
            ::dup2(null, 0);
            ::close(null);
        }
        // A script's interpreter reads the opened file through /dev/fd, so it stays open across the
        // start.
        ::fcntl(file_, F_SETFD, 0);
        ::fexecve(file_, argv.data(), environ);
        ::_exit(127);
    }
    return waitFor(pid, 0);
}

// The folder, opened for reading when it can be trusted.
struct ActionsFolder::Folder {
    Fd fd;
    std::optional<std::string> distrust;
};

std::string ActionsFolder::pathFor(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/quietcurtain/shortcuts";
    if (home && home[0] == '/') return std::string(home) + "/.config/quietcurtain/shortcuts";
    return {};
}

std::string ActionsFolder::defaultPath() {
    return pathFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::string ActionsFolder::defaultHome() {
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? home : "";
}

bool ActionsFolder::isActionName(std::string_view name) {
    return !name.empty() && name.front() != '.' &&
           name.find_first_of(std::string_view("/\n\0", 3)) == std::string_view::npos;
}

ActionsFolder::Folder ActionsFolder::openFolder() const {
    Folder folder;
    if (path_.empty()) return folder;
    const std::string ownFolder = "; keep your actions in a folder of your own";
    if (path_.front() != '/') {
        folder.distrust =
            "the actions folder " + path_ + " is not an absolute path, so its actions do not run";
        return folder;
    }
    // The folders are checked from the home down (the system's above it are root's); a folder outside
    // the home from the root down.
    std::string start = "/";
    std::string_view below = path_;
    std::string home = home_;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.size() > 1 && home.front() == '/' && path_.compare(0, home.size(), home) == 0 &&
        (path_.size() == home.size() || path_[home.size()] == '/')) {
        start = home;
        below.remove_prefix(home.size());
    }
    const auto parts = partsOf(below);
    if (!parts) {
        folder.distrust =
            "the actions folder " + path_ + " is named through \"..\", so its actions do not run";
        return folder;
    }
    // The home may be a link (to another disk); below it nothing is followed.
    Fd current(::open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string at = start;
    for (const std::string& part : *parts) {
        struct stat info {};
        if (!current.valid() || ::fstat(current.get(), &info) != 0) return folder;
        if (!ownedByUserOrSystem(info)) {
            folder.distrust = "the folder " + at + " above the actions folder " + path_ +
                              " belongs to another user (user id " + std::to_string(info.st_uid) +
                              "), so its actions do not run" + ownFolder;
            return folder;
        }
        if (info.st_mode & kOthersWrite) {
            folder.distrust = "other users may write to the folder " + at + " above the actions folder " +
                              path_ + ", so its actions do not run; make it yours alone (chmod go-w '" + at +
                              "')";
            return folder;
        }
        Fd next(::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const std::string named = joined(at, part);
        struct stat entry {};
        if (!next.valid() && ::fstatat(current.get(), part.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(entry.st_mode)) {
            folder.distrust =
                (named == path_ ? "the actions folder " + path_
                                : "the folder " + named + " above the actions folder " + path_) +
                " is a link, so its actions do not run" + ownFolder + ", reached without links";
            return folder;
        }
        // Missing (or no folder): there is no action in it.
        if (!next.valid()) return folder;
        current = std::move(next);
        at = named;
    }
    struct stat info {};
    if (!current.valid() || ::fstat(current.get(), &info) != 0) return folder;
    if (info.st_uid != ::geteuid()) {
        folder.distrust = "the actions folder " + path_ + " belongs to another user (user id " +
                          std::to_string(info.st_uid) + "), so its actions do not run" + ownFolder;
        return folder;
    }
    if (info.st_mode & kOthersWrite) {
        folder.distrust = "other users may write to the actions folder " + path_ +
                          ", so its actions do not run; make it yours alone (chmod 700 '" + path_ + "')";
        return folder;
    }
    folder.fd = Fd(::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder;
}

std::optional<std::string> ActionsFolder::distrust() const {
    return openFolder().distrust;
}

ActionsFolder::Opening ActionsFolder::open(std::string_view name) const {
    if (!isActionName(name)) return {};
    const Folder folder = openFolder();
    if (!folder.fd.valid()) return {};
    return openIn(folder.fd.get(), path_, std::string(name));
}

std::optional<std::string> ActionsFolder::distrustAction(std::string_view name) const {
    return open(name).distrust;
}

std::vector<std::string> ActionsFolder::executableNames() const {
    std::vector<std::string> found;
    const Folder folder = openFolder();
    if (!folder.fd.valid()) return found;
    const int listed = ::dup(folder.fd.get());
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isActionName(name)) continue;
        const Opening opening = openIn(folder.fd.get(), path_, name);
        if (opening.action || opening.distrust) found.push_back(name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> ActionsFolder::names() const {
    std::vector<std::string> found = executableNames();
    std::erase_if(found, [this](const std::string& name) { return !open(name).action; });
    return found;
}

int runAndWait(const std::string& program, const std::vector<std::string>& arguments, bool searchPath,
               bool quiet, double limitSeconds) {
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
    return waitFor(pid, limitSeconds);
}

} // namespace qc::shortcuts
