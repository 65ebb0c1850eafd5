#include "shortcuts/DoNotDisturb.h"

#include "shortcuts/ActionsFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <cstddef>
#include <string_view>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace qc::shortcuts {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kCallTimeoutMs = 3000;

// Whether a program owns the notification service's name now, asked of the bus with this file's
// timeout rather than the 25 seconds of QDBusConnectionInterface's calls.
bool serviceOwned(const QDBusConnection& bus) {
    QDBusMessage owned = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    owned << kService;
    const QDBusMessage reply = bus.call(owned, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

// The socket of the session bus's first Unix address ("unix:path=" or "unix:abstract="), or of the
// runtime folder's bus where no address is set; none for an address of another kind.
std::optional<sockaddr_un> busSocket() {
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    auto fill = [&](std::string_view path, bool abstract) -> std::optional<sockaddr_un> {
        const std::size_t offset = abstract ? 1 : 0;
        if (path.empty() || path.size() + offset >= sizeof(socketAddress.sun_path)) return std::nullopt;
        std::memcpy(socketAddress.sun_path + offset, path.data(), path.size());
        return socketAddress;
    };
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return std::nullopt;
        return fill(std::string(runtime) + "/bus", false);
    }
    const std::string_view first = std::string_view(address).substr(0, std::string_view(address).find(';'));
    if (!first.starts_with("unix:")) return std::nullopt;
    for (std::string_view rest = first.substr(5); !rest.empty();) {
        const std::string_view entry = rest.substr(0, rest.find(','));
        rest = entry.size() < rest.size() ? rest.substr(entry.size() + 1) : std::string_view{};
        // An escaped value is left to the bus library to read.
        if (entry.find('%') != std::string_view::npos) return std::nullopt;
        if (entry.starts_with("path=")) return fill(entry.substr(5), false);
        if (entry.starts_with("abstract=")) return fill(entry.substr(9), true);
    }
    return std::nullopt;
}

// Whether the session bus answers the first word of a connection within the calls' timeout. The bus
// library's own connection waits 25 seconds for a bus that accepts and never answers (one that is
// stopped, or hangs), with no way to say less; so a bus that would not answer is not connected to.
bool busAnswers() {
    const auto socketAddress = busSocket();
    if (!socketAddress) return true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const socklen_t length = socketAddress->sun_path[0] == '\0'
                                 ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                                          std::strlen(socketAddress->sun_path + 1))
                                 : static_cast<socklen_t>(sizeof(sockaddr_un));
    bool answers = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*socketAddress), length) == 0) {
        // The authentication the bus expects first: a nul byte, then this user's number in hex.
        std::string uid = std::to_string(::getuid());
        std::string hex;
        for (const char c : uid) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[(static_cast<unsigned char>(c) >> 4) & 0xf];
            hex += digits[static_cast<unsigned char>(c) & 0xf];
        }
        const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
        if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size())) {
            // A signal (a child that ended) may end a wait early: the rest of the time is waited.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kCallTimeoutMs);
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd ready{fd, POLLIN, 0};
                const int polled = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
                if (polled < 0 && errno == EINTR) continue;
                char reply[64];
                answers = polled == 1 && ::recv(fd, reply, sizeof reply, 0) > 0;
                break;
            }
        }
    }
    ::close(fd);
    return answers;
}

// A connection to the session bus of one question's own, closed with it. The process's shared
// connection, once the bus has gone, stays lost for good: a bus started again (a new login, a restarted
// session) would never be asked.
class OwnConnection {
public:
    OwnConnection()
        : name_(QStringLiteral("quietcurtain-do-not-disturb-%1").arg(counter_.fetch_add(1))),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {}
    ~OwnConnection() { QDBusConnection::disconnectFromBus(name_); }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;
    const QDBusConnection& bus() const { return bus_; }

private:
    static inline std::atomic<unsigned> counter_{0};
    QString name_;
    QDBusConnection bus_;
};

// The name the running notification server gives for itself; none when no server owns the name (one
// that the bus could start on demand is not started), or when the bus or the server does not answer in
// time.
std::optional<std::string> notificationServerName() {
    if (!busAnswers()) return std::nullopt;
    const OwnConnection connection;
    const QDBusConnection& bus = connection.bus();
    if (!bus.isConnected() || !serviceOwned(bus)) return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetServerInformation"));
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().constFirst().toString().toStdString();
}

std::optional<std::string> setDunstPaused(bool paused) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    call << QStringLiteral("org.dunstproject.cmd0") << QStringLiteral("paused")
         << QVariant::fromValue(QDBusVariant(paused));
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return std::nullopt;
    return "dunst did not take the change: " + reply.errorMessage().toStdString();
}

std::optional<std::string> commandResult(const std::string& program,
                                         const std::vector<std::string>& arguments) {
    const int status = runAndWait(program, arguments, true, false);
    if (status == 0) return std::nullopt;
    if (status == 127) return program + " could not be started";
    return program + " ended with status " + std::to_string(status);
}

} // namespace

std::optional<Desktop> desktopOfServer(std::string_view serverName) {
    if (serverName == "dunst") return Desktop::dunst;
    if (serverName == "mako") return Desktop::mako;
    if (serverName == "Xfce Notify Daemon") return Desktop::xfce;
    if (serverName == "gnome-shell") return Desktop::gnome;
    return std::nullopt;
}

bool sessionNames(std::string_view currentDesktop, std::string_view name) {
    std::size_t begin = 0;
    while (begin <= currentDesktop.size()) {
        std::size_t end = currentDesktop.find(':', begin);
        if (end == std::string_view::npos) end = currentDesktop.size();
        if (currentDesktop.substr(begin, end - begin) == name) return true;
        begin = end + 1;
    }
    return false;
}

bool querySettings(const std::string& program, const std::vector<std::string>& arguments) {
    return runAndWait(program, arguments, true, true, kSettingsQuerySeconds) == 0;
}

std::optional<Desktop> presentDesktop() {
    return presentDesktop(querySettings);
}

std::optional<Desktop> presentDesktop(const SettingsQuery& query) {
    if (const auto server = notificationServerName()) return desktopOfServer(*server);
    const char* session = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string_view current = session ? session : "";
    if (sessionNames(current, "GNOME") &&
        query("gsettings", {"get", "org.gnome.desktop.notifications", "show-banners"}))
        return Desktop::gnome;
    if (sessionNames(current, "XFCE") && query("xfconf-query", {"--channel", "xfce4-notifyd", "--list"}))
        return Desktop::xfce;
    return std::nullopt;
}

bool makoConfigHolds(std::string_view config) {
    const auto trimmed = [](std::string_view text) {
        const auto begin = text.find_first_not_of(" \t\r");
        if (begin == std::string_view::npos) return std::string_view();
        return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
    };
    bool inMode = false;
    std::size_t begin = 0;
    while (begin < config.size()) {
        std::size_t end = config.find('\n', begin);
        if (end == std::string_view::npos) end = config.size();
        const std::string_view line = trimmed(config.substr(begin, end - begin));
        begin = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMode = line == "[mode=do-not-disturb]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMode || equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "invisible" && (value == "1" || value == "true")) return true;
    }
    return false;
}

std::string makoConfigPath(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome && xdgConfigHome[0] == '/') return std::string(xdgConfigHome) + "/mako/config";
    if (home && home[0] == '/') return std::string(home) + "/.config/mako/config";
    return {};
}

std::optional<std::string> makoConfigLacking() {
    const std::string path = makoConfigPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (path.empty()) return std::string("~/.config/mako/config");
    std::ifstream file(path);
    std::ostringstream text;
    if (file) text << file.rdbuf();
    if (makoConfigHolds(text.str())) return std::nullopt;
    return path;
}

std::optional<std::string> switchDoNotDisturb(Desktop desktop, bool on) {
    switch (desktop) {
    case Desktop::gnome:
        // GNOME holds notifications by not showing their banners.
        return commandResult(
            "gsettings", {"set", "org.gnome.desktop.notifications", "show-banners", on ? "false" : "true"});
    case Desktop::xfce:
        return commandResult("xfconf-query", {"--channel", "xfce4-notifyd", "--property", "/do-not-disturb",
                                              "--create", "--type", "bool", "--set", on ? "true" : "false"});
    case Desktop::dunst:
        return setDunstPaused(on);
    case Desktop::mako:
        return commandResult("makoctl", {"mode", on ? "-a" : "-r", "do-not-disturb"});
    }
    return "unknown desktop";
}

} // namespace qc::shortcuts
