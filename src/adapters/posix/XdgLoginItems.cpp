#include "adapters/posix/XdgLoginItems.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qc {

namespace {

std::string describeErrno(int error) {
    return std::strerror(error);
}

// Makes the folder and the folders above it that are missing, for the user alone.
bool makeFolders(const std::string& path) {
    std::string partial;
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The value of a key in the entry's [Desktop Entry] group, as written (no unescaping needed for the
// Boolean keys read here).
std::optional<std::string> entryValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup || line.rfind(key, 0) != 0) continue;
        std::size_t at = key.size();
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at >= line.size() || line[at] != '=') continue;
        ++at;
        while (at < line.size() && line[at] == ' ')
            ++at;
        return line.substr(at);
    }
    return std::nullopt;
}

} // namespace

XdgLoginItems::XdgLoginItems(std::string folder, std::string executable)
    : folder_(std::move(folder)), executable_(std::move(executable)) {}

std::string XdgLoginItems::defaultFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is invalid and is to be ignored.
    if (xdg && *xdg == '/') return std::string(xdg) + "/autostart";
    if (home && *home) return std::string(home) + "/.config/autostart";
    return "./autostart";
}

std::string XdgLoginItems::currentExecutable() {
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

std::optional<std::string> XdgLoginItems::execValue(const std::string& path) {
    // One quoted argument. Inside quotes ", `, $ and \ take a backslash; the value as a whole is a
    // string, whose own escaping doubles every backslash. A % would start a field code, and launchers
    // look the doubled form up as the program's name: a path with one cannot be named here.
    std::string quoted = "\"";
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '%') return std::nullopt;
        switch (c) {
        case '"':
        case '`':
        case '$':
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            quoted += "\\\\\\\\";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

LoginItemStatus XdgLoginItems::status() const {
    if (executable_.empty()) return LoginItemStatus::notFound;
    std::ifstream in(entryPath(), std::ios::binary);
    if (!in) return LoginItemStatus::notRegistered;
    std::ostringstream text;
    text << in.rdbuf();
    // An entry the user deleted in the desktop's settings, or switched off there, starts nothing.
    if (entryValue(text.str(), "Hidden") == "true") return LoginItemStatus::notRegistered;
    if (entryValue(text.str(), "X-GNOME-Autostart-enabled") == "false") return LoginItemStatus::notRegistered;
    return LoginItemStatus::enabled;
}

std::optional<std::string> XdgLoginItems::registerItem() {
    if (executable_.empty()) return std::string("The program's own location is not known.");
    const auto exec = execValue(executable_);
    if (!exec) return std::string("The program's location cannot be written in an autostart entry.");
    if (!makeFolders(folder_)) return "Cannot make " + folder_ + ": " + describeErrno(errno);

    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Quietcurtain\n"
                             "Comment=Keeps private material off the screen while you share it\n"
                             "Exec=" +
                             *exec +
                             "\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n";
    // Written beside the entry and renamed over it, so the desktop never reads half an entry.
    const std::string target = entryPath();
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return "Cannot write in " + folder_ + ": " + describeErrno(errno);
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = written ? errno : writeError;
        ::unlink(temp.c_str());
        return "Cannot write " + target + ": " + describeErrno(error);
    }
    return std::nullopt;
}

std::optional<std::string> XdgLoginItems::unregisterItem() {
    if (::unlink(entryPath().c_str()) != 0 && errno != ENOENT)
        return "Cannot remove " + entryPath() + ": " + describeErrno(errno);
    return std::nullopt;
}

} // namespace qc
