#include "support/CrossThreadLoop.h"

#include "app/desktop/CalendarService.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace qc {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("qc-calendar-service-" + std::to_string(::getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
};

TEST(CalendarService, SaysWhenNoSessionBusCanBeReached) {
    TempFolder temp;
    const std::string socket = (temp.path / "bus").string();
    const std::string gone = (temp.path / "gone").string();
    std::ofstream(socket).put('x');
    const std::string runtime = temp.path.string();
    const std::string empty = (temp.path / "empty").string();
    fs::create_directories(empty);

    struct Case {
        const char* name;
        std::string address;
        std::string runtimeFolder;
        bool reachable;
    };
    const Case cases[] = {
        {"no address and no runtime folder", "", "", false},
        {"no address, a runtime folder without a bus", "", empty, false},
        {"no address, the runtime folder's bus", "", runtime, true},
        {"a socket that is there", "unix:path=" + socket, "", true},
        {"a socket that is there, with a guid", "unix:path=" + socket + ",guid=1234", "", true},
        {"a socket that is missing", "unix:path=" + gone, runtime, false},
        {"a missing socket, then one that is there", "unix:path=" + gone + ";unix:path=" + socket, "", true},
        {"an abstract socket", "unix:abstract=/tmp/dbus-x", "", true},
        {"a tcp address", "tcp:host=127.0.0.1,port=1", "", true},
        {"an escaped path", "unix:path=/no%20such", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = missingSessionBus(c.address.c_str(), c.runtimeFolder.c_str());
        EXPECT_EQ(why.empty(), c.reachable) << why;
    }
    EXPECT_EQ(missingSessionBus(("unix:path=" + gone).c_str(), nullptr),
              "the calendar service does not answer (there is no session bus at " + gone +
                  "): calendars are not read.");
    EXPECT_EQ(missingSessionBus(nullptr, nullptr),
              "there is no session bus, so the calendar service cannot be asked: calendars are not read.");
}

// Whether a library is in the process: by its file's path, or a library's own name (its soname).
bool loadedInProcess(const std::string& library) {
    return ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

// The program does not link the service's client library: only the module brings it, and only where a
// bus can be reached (here a file where the bus's socket would be, which answers nothing). The module
// is looked for by its path: a module has no soname to be found by.
TEST(CalendarService, TheServicesLibrariesAreLoadedOnlyWhereASessionBusCanBeReached) {
    TempFolder temp;
    const std::string module = calendarServiceModule();
    ASSERT_TRUE(fs::exists(module)) << module;
    SimRunLoop loop;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (temp.path / "gone").string()).c_str(), 1);
    EXPECT_EQ(openCalendarService(loop), nullptr);
    EXPECT_FALSE(loadedInProcess("libecal-2.0.so.2"));
    EXPECT_FALSE(loadedInProcess(module));

    const std::string socket = (temp.path / "bus").string();
    std::ofstream(socket).put('x');
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    // Nothing answers there; the module is loaded to ask.
    const auto store = openCalendarService(loop);
    EXPECT_TRUE(loadedInProcess(module));
    EXPECT_TRUE(loadedInProcess("libecal-2.0.so.2"));
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Without a session bus the program's store is ready once its opening thread has found none: until the
// main thread hears so nothing runs, then what waited for it runs once, and a request for access is
// answered that the service is not running (the launch never waits for it).
TEST(CalendarService, TheStoreOpensOnAThreadAndWithoutABusAnswersThatTheServiceIsNotRunning) {
    TempFolder temp;
    const std::string address = "unix:path=" + (temp.path / "gone").string();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    SimRunLoop clock;
    test::CrossThreadLoop main{clock};
    {
        CalendarServiceStore store(main);
        int ready = 0;
        store.whenReady([&] { ++ready; });
        std::optional<CalendarAccessAnswer> answer;
        store.requestFullAccess([&](CalendarAccessAnswer a) { answer = a; });
        EXPECT_EQ(ready, 0);
        EXPECT_FALSE(answer) << "a request waits while the store opens";
        EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::notDetermined);

        ASSERT_TRUE(main.deliverUntil([&] { return ready > 0; }));
        EXPECT_EQ(ready, 1);
        EXPECT_FALSE(store.answering());
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, (CalendarAccessAnswer{
                               false, "The calendar service (Evolution Data Server) is not running."}));
        EXPECT_TRUE(store.calendars().empty());
        EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::notDetermined);
        // Ready now: what asks next runs at once.
        store.whenReady([&] { ++ready; });
        EXPECT_EQ(ready, 2);
        EXPECT_TRUE(store.waitUntilOpened(std::chrono::steady_clock::now()));
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
} // namespace qc
