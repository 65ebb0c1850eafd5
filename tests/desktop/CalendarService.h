#pragma once

// The desktop's calendar service (Evolution Data Server) of the test's own: a private session bus in a
// temporary folder, and the service's source registry and calendar factory on it, with a temporary home.
// The bus starts nothing by itself, so a stopped service stays stopped. This process is pointed at the
// bus (DBUS_SESSION_BUS_ADDRESS) for its whole life: the client library keeps one session bus per process.

#include "ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qc::test {

class CalendarService {
public:
    // Starts the bus and the service; problem() says why when either could not start.
    CalendarService();
    ~CalendarService();
    CalendarService(const CalendarService&) = delete;
    CalendarService& operator=(const CalendarService&) = delete;

    const std::string& problem() const { return problem_; }
    // The bus, "unix:path=...", for other programs of the test.
    const std::string& address() const { return address_; }
    // Ends the registry and the factory (the bus stays); start() brings them back on the same home.
    void stop();
    bool start();
    bool running() const { return registry_ != nullptr; }
    // Freezes the calendar factory and its helper processes (SIGSTOP), or lets them go on (SIGCONT): a
    // service that takes calls and never answers.
    void freezeCalendars(bool frozen);
    // The same of the source registry, which every client asks first.
    void freezeRegistry(bool frozen);
    // Kills the bus (and the service with it), as a session bus that crashes; startBus() makes a new one
    // at the same address and starts the service on it again.
    void killBus();
    bool startBus();

private:
    std::vector<std::string> environment() const;
    // Waits until the bus has a name that starts with prefix (or, not present, has none left).
    bool waitForName(const std::string& prefix, std::chrono::milliseconds limit, bool present = true);

    std::filesystem::path folder_;
    std::string daemon_;
    std::string address_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> registry_;
    std::unique_ptr<ChildProcess> factory_;
    std::string registryProgram_;
    std::string factoryProgram_;
    std::string problem_;
};

} // namespace qc::test
