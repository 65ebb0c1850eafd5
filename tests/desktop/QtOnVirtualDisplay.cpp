/*
 * Gives a suite one X server and one QApplication, shared by its tests through static members, and
 * each test its own xcb connection. The suite start has to run before any SetUp, which reads
 * screen. When the server reports a problem, no application is made and every test skips with that
 * reason.
 */
#include "QtOnVirtualDisplay.h"

#include <cstdlib>
#include <unistd.h>

namespace qc::test {

namespace fs = std::filesystem;

std::unique_ptr<VirtualDisplay> QtOnVirtualDisplay::screen;
std::unique_ptr<QApplication> QtOnVirtualDisplay::app;
fs::path QtOnVirtualDisplay::home;

void QtOnVirtualDisplay::startDisplayAndApplication(const std::string& homePrefix) {
    screen = std::make_unique<VirtualDisplay>();
    if (!screen->problem().empty()) return;
    home = fs::temp_directory_path() / (homePrefix + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("DISPLAY", screen->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    static int argc = 1;
    static char name[] = "test_desktop";
    static char* argv[] = {name, nullptr};
    // The display and platform plugin are read from the environment here, so the variables must be
    // set first. QApplication keeps referring to argc and argv, hence the statics.
    app = std::make_unique<QApplication>(argc, argv);
}

void QtOnVirtualDisplay::TearDownTestSuite() {
    // The application goes first, while the server it is connected to still runs.
    app.reset();
    screen.reset();
    if (!home.empty()) fs::remove_all(home);
    home.clear();
}

void QtOnVirtualDisplay::SetUp() {
    if (!screen->problem().empty()) GTEST_SKIP() << "no virtual display: " << screen->problem();
    probe = xcb_connect(screen->display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(probe));
}

void QtOnVirtualDisplay::TearDown() {
    // Runs after a skipped SetUp too, where probe is still null.
    if (probe) xcb_disconnect(probe);
}

void QtOnVirtualDisplay::pump() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace qc::test
