// The program itself on a virtual display, with the desktop's calendar service of the test's own on the
// session bus: Calendar Auto-Arm switched on, a meeting that another application adds within the lead
// time arms Privacy Mode, and the covers come up.
#include "CalendarTest.h"
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"

#include "adapters/eds/EdsHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        ::poll(nullptr, 0, 50);
    }
    return false;
}

class ProgramCalendar : public CalendarServiceTest {};

TEST_F(ProgramCalendar, AMeetingAddedWithinTheLeadTimeArmsPrivacyMode) {
    if (onPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    VirtualDisplay screen;
    if (!screen.problem().empty()) GTEST_SKIP() << "no virtual display: " << screen.problem();

    const fs::path home = freshProgramHome("qc-program-calendar-");
    const fs::path defaults = home / "config" / "quietcurtain" / "defaults.json";
    // Switched on in an earlier run, with the usual fifteen minutes' lead.
    std::ofstream(defaults) << R"({"calendarAutoArm": true})";

    ChildProcess program(QC_PROGRAM, {}, programEnvironment(screen.display(), home, service->address()));
    ASSERT_TRUE(program.waitForLine("quietcurtain: shown", 20s)) << program.output();
    auto windows = [&] {
        std::string out;
        auto status =
            runToEnd(onPath("xdotool"), {"search", "--onlyvisible", "--pid", std::to_string(program.pid())},
                     {"DISPLAY=" + screen.display()}, 15s, &out);
        return status && *status == 0 ? static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'))
                                      : 0;
    };
    const std::size_t off = windows();

    CalendarWriter work("qc-program", "Work", "me@example.org");
    ASSERT_EQ(work.problem(), "");
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(work.add("BEGIN:VEVENT\r\nDTSTAMP:" + utcText(now) +
                         "\r\nUID:standup\r\nSUMMARY:Weekly standup\r\n"
                         "DTSTART:" +
                         utcText(now + 5 * 60) + "\r\nDTEND:" + utcText(now + 35 * 60) +
                         "\r\nLOCATION:https://acme.zoom.us/j/8812345\r\nEND:VEVENT\r\n"))
        << work.problem();
    EXPECT_TRUE(eventually([&] { return windows() > off; })) << "Privacy Mode covers the screen\n"
                                                             << program.output();

    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(20s), 0) << program.output();
    std::stringstream stored;
    stored << std::ifstream(defaults).rdbuf();
    EXPECT_NE(stored.str().find("privacySessions"), std::string::npos) << "the session is recorded";
    EXPECT_EQ(program.output().find("calendars are not read"), std::string::npos) << program.output();
    fs::remove_all(home);
}

} // namespace
} // namespace qc::test
