#include "adapters/posix/XdgLoginItems.h"

#include <cerrno>
#include <cstdint>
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

// Whether text is UTF-8 as desktop entries require it: no overlong forms, no surrogates, nothing past
// U+10FFFF. A launcher refuses an entry whose value is not.
bool isUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        if ((length == 3 && point < 0x800) || (length == 4 && point < 0x10000) || point > 0x10FFFF ||
            (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The program an Exec value starts: its first argument, with the value's own escapes and the
// argument's quoting undone. None when the value is malformed.
std::optional<std::string> programOf(const std::string& exec) {
    // The value is a string first: \s, \n, \t, \r and \\ stand for what they name.
    std::string value;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '\\' || i + 1 == exec.size()) {
            value += exec[i];
            continue;
        }
        switch (exec[++i]) {
        case 's':
            value += ' ';
            break;
        case 'n':
            value += '\n';
            break;
        case 't':
            value += '\t';
            break;
        case 'r':
            value += '\r';
            break;
        case '\\':
            value += '\\';
            break;
        default:
            value += '\\';
            value += exec[i];
        }
    }
    std::size_t at = value.find_first_not_of(' ');
    if (at == std::string::npos) return std::nullopt;
    std::string program;
    if (value[at] != '"') {
        const std::size_t end = value.find(' ', at);
        return value.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    // Inside quotes a backslash takes away the meaning of ", `, $ and \.
    for (++at; at < value.size(); ++at) {
        if (value[at] == '"') return program;
        if (value[at] == '\\' && at + 1 < value.size()) ++at;
        program += value[at];
    }
    return std::nullopt; // the quote never closes
}

// Whether a program name in an entry means path: the same file, or a bare name found first on PATH.
bool namesProgram(const std::string& named, const std::string& path) {
    struct stat ours {};
    if (::stat(path.c_str(), &ours) != 0) return false;
    auto same = [&](const std::string& candidate) {
        struct stat theirs {};
        return ::stat(candidate.c_str(), &theirs) == 0 && theirs.st_dev == ours.st_dev &&
               theirs.st_ino == ours.st_ino;
    };
    if (named.find('/') != std::string::npos) return named.front() == '/' && same(named);
    const char* search = std::getenv("PATH");
    std::istringstream folders(search ? search : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty() || folder.front() != '/') continue;
        const std::string candidate = folder + "/" + named;
        if (::access(candidate.c_str(), X_OK) == 0) return same(candidate);
    }
    return false;
}

// The file a path finally names, following symbolic links (a dotfiles manager links the entry into
// place): the new entry is written there and the link stays. None for a loop of links.
std::optional<std::string> resolveLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size) + 256, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        path =
            target.front() == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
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
    // look the doubled form up as the program's name: a path with one cannot be named here. Nor can a
    // path that is not UTF-8, which every value of an entry must be.
    if (!isUtf8(path)) return std::nullopt;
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
    // Enabled only when the entry starts this program and the program is there to start.
    if (::access(executable_.c_str(), X_OK) != 0) return LoginItemStatus::notFound;
    const auto exec = entryValue(text.str(), "Exec");
    const auto program = exec ? programOf(*exec) : std::nullopt;
    if (!program || !namesProgram(*program, executable_)) return LoginItemStatus::notRegistered;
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
    // Written beside the entry and renamed over it, so the desktop never reads half an entry. An entry
    // linked into place stays a link: the file it names is the one replaced.
    const auto resolved = resolveLinks(entryPath());
    if (!resolved) return "Cannot write " + entryPath() + ": " + describeErrno(ELOOP);
    const std::string& target = *resolved;
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return "Cannot write " + target + ": " + describeErrno(errno);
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
