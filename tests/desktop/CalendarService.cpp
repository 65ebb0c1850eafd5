#include "CalendarService.h"

#include <gio/gio.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace qc::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Where the package put one of its programs, as the package manager lists it.
std::string packagedProgram(const std::string& name) {
    std::string listing;
    auto status =
        runToEnd(onPath("dpkg"), {"-L", "evolution-data-server"}, {"PATH=/usr/bin:/bin"}, 20s, &listing);
    if (!status || *status != 0) return {};
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > name.size() &&
            line.compare(line.size() - name.size() - 1, std::string::npos, "/" + name) == 0 &&
            ::access(line.c_str(), X_OK) == 0)
            return line;
    }
    return {};
}

// The process and every process below it, from /proc.
void collectTree(int pid, std::vector<int>& out) {
    out.push_back(pid);
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        std::ifstream children(task.path() / "children");
        for (int child = 0; children >> child;)
            collectTree(child, out);
    }
}
} // namespace

CalendarService::CalendarService() {
    registryProgram_ = packagedProgram("evolution-source-registry");
    factoryProgram_ = packagedProgram("evolution-calendar-factory");
    const std::string daemon = onPath("dbus-daemon");
    if (registryProgram_.empty() || factoryProgram_.empty()) {
        problem_ = "the calendar service is not installed (scripts/setup installs evolution-data-server)";
        return;
    }
    if (daemon.empty()) {
        problem_ = "dbus-daemon is not installed (scripts/setup installs it)";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "qc-calendar-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        problem_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    for (const char* sub : {"run", "config", "data", "cache"})
        fs::create_directories(folder_ / sub);
    fs::permissions(folder_ / "run", fs::perms::owner_all);
    address_ = "unix:path=" + (folder_ / "run" / "bus").string();
    // A session bus that anyone of this user may use and that starts no service by itself.
    std::ofstream(folder_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>"
        << address_
        << "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    daemon_ = daemon;
    if (!startBus()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // The client library reads its settings; none are kept for this run.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // This process outlives the bus, which ends with the test program: losing it is no reason to end.
    if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(session, FALSE);
        g_object_unref(session);
    }
    start();
}

bool CalendarService::startBus() {
    if (bus_) return true;
    if (daemon_.empty()) return false;
    // A bus that was killed leaves its socket behind.
    std::error_code error;
    fs::remove(folder_ / "run" / "bus", error);
    bus_ = std::make_unique<ChildProcess>(
        daemon_,
        std::vector<std::string>{"--config-file=" + (folder_ / "bus.conf").string(), "--nofork",
                                 "--print-address"},
        environment());
    if (!bus_->started() || !bus_->waitForLine("unix:", 20s)) {
        problem_ = "dbus-daemon did not start: " + bus_->output();
        bus_.reset();
        return false;
    }
    return true;
}

void CalendarService::killBus() {
    if (!bus_) return;
    bus_->signal(SIGKILL);
    bus_->waitForExit(5s);
    bus_.reset();
    // Without their bus the registry and the factory end, or are ended.
    stop();
}

CalendarService::~CalendarService() {
    stop();
    if (bus_) {
        bus_->signal(SIGTERM);
        bus_->waitForExit(5s);
    }
    if (!folder_.empty()) {
        // A process of the service that ended a moment ago may have written one more file.
        std::error_code error;
        for (int attempt = 0; attempt < 3 && fs::exists(folder_); ++attempt)
            fs::remove_all(folder_, error);
    }
}

std::vector<std::string> CalendarService::environment() const {
    return {"HOME=" + folder_.string(),
            "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
            "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
            "XDG_DATA_HOME=" + (folder_ / "data").string(),
            "XDG_CACHE_HOME=" + (folder_ / "cache").string(),
            "DBUS_SESSION_BUS_ADDRESS=" + address_,
            "GSETTINGS_BACKEND=memory",
            "PATH=/usr/local/bin:/usr/bin:/bin",
            "LANG=C.UTF-8"};
}

bool CalendarService::start() {
    if (running()) return true;
    if (!startBus()) return false;
    registry_ =
        std::make_unique<ChildProcess>(registryProgram_, std::vector<std::string>{}, environment(), false);
    if (!waitForName("org.gnome.evolution.dataserver.Sources", 20s)) {
        problem_ = "the source registry did not come up";
        stop();
        return false;
    }
    factory_ =
        std::make_unique<ChildProcess>(factoryProgram_, std::vector<std::string>{}, environment(), false);
    if (!waitForName("org.gnome.evolution.dataserver.Calendar", 20s)) {
        problem_ = "the calendar factory did not come up";
        stop();
        return false;
    }
    problem_.clear();
    return true;
}

void CalendarService::stop() {
    // The factory's helper processes first, which write to the home until they end; ended while the
    // factory, their parent, still holds their numbers.
    std::vector<int> helpers;
    if (factory_) {
        collectTree(factory_->pid(), helpers);
        helpers.erase(helpers.begin());
    }
    for (int pid : helpers)
        ::kill(pid, SIGKILL);
    for (auto* process : {&factory_, &registry_}) {
        if (!*process) continue;
        (*process)->signal(SIGTERM);
        if (!(*process)->waitForExit(5s)) (*process)->signal(SIGKILL);
        process->reset();
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (int pid : helpers) {
        while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            ::poll(nullptr, 0, 20);
    }
    // Gone once the bus has seen them go (the factory's helper processes end with their connection to it).
    if (bus_) waitForName("org.gnome.evolution.dataserver.", 20s, false);
}

namespace {

// Whether every thread of pid has stopped (or the process is gone): a stop signal takes effect only
// when each thread next runs, and until then a thread that reads the bus may still answer a call.
bool stopped(int pid) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The state follows the command's name, which stands in parentheses and may hold any character.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) continue;
        const char state = line[close + 2];
        if (state != 'T' && state != 't' && state != 'Z' && state != 'X') return false;
    }
    return true;
}

void freezeTree(const ChildProcess* root, bool frozen) {
    if (!root) return;
    std::vector<int> tree;
    collectTree(root->pid(), tree);
    for (int pid : tree)
        ::kill(pid, frozen ? SIGSTOP : SIGCONT);
    if (!frozen) return;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (int pid : tree) {
        while (!stopped(pid) && std::chrono::steady_clock::now() < deadline)
            ::poll(nullptr, 0, 1);
    }
}

} // namespace

void CalendarService::freezeCalendars(bool frozen) {
    freezeTree(factory_.get(), frozen);
}

void CalendarService::freezeRegistry(bool frozen) {
    freezeTree(registry_.get(), frozen);
}

bool CalendarService::waitForName(const std::string& prefix, std::chrono::milliseconds limit, bool present) {
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!bus) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool found = false;
    do {
        found = false;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
            nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) {
            GVariantIter* names = nullptr;
            g_variant_get(reply, "(as)", &names);
            const char* name = nullptr;
            while (!found && g_variant_iter_next(names, "&s", &name))
                found = std::string(name).rfind(prefix, 0) == 0;
            g_variant_iter_free(names);
            g_variant_unref(reply);
        }
        if (found != present && std::chrono::steady_clock::now() < deadline) ::poll(nullptr, 0, 50);
    } while (found != present && std::chrono::steady_clock::now() < deadline);
    g_object_unref(bus);
    return found == present;
}

} // namespace qc::test
