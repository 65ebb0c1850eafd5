// The program itself on a virtual display, with the desktop's calendar service of the test's own on the
// session bus: Calendar Auto-Arm switched on, a meeting that another application adds within the lead
// time arms Privacy Mode, and the covers come up; also after the session bus came back, and after a
// service that was down at launch started.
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

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        ::poll(nullptr, 0, 50);
    }
    return false;
}

class ProgramCalendar : public CalendarServiceTest {
protected:
    void SetUp() override {
        CalendarServiceTest::SetUp();
        if (IsSkipped()) return;
        if (const std::string why = drivingProblem(screen); !why.empty()) GTEST_SKIP() << why;
        home = freshProgramHome("qc-program-calendar-");
        // Switched on in an earlier run, with the usual fifteen minutes' lead.
        std::ofstream(defaultsFile()) << R"({"calendarAutoArm": true})";
    }
    void TearDown() override {
        if (!home.empty()) fs::remove_all(home);
    }

    fs::path defaultsFile() const { return home / "config" / "quietcurtain" / "defaults.json"; }
    std::unique_ptr<ChildProcess> launch() {
        auto program =
            std::make_unique<ChildProcess>(QC_PROGRAM, std::vector<std::string>{},
                                           programEnvironment(screen.display(), home, service->address()));
        EXPECT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
        return program;
    }
    // The program's windows on the screen; the covers add theirs.
    std::size_t windows(const ChildProcess& program) {
        std::string out;
        auto status =
            runToEnd(onPath("xdotool"), {"search", "--onlyvisible", "--pid", std::to_string(program.pid())},
                     {"DISPLAY=" + screen.display()}, 15s, &out);
        return status && *status == 0 ? static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'))
                                      : 0;
    }
    // Another application adds a meeting five minutes from now, within the lead time.
    void addMeetingSoon(const std::string& calendar) {
        CalendarWriter work(calendar, "Work", "me@example.org");
        ASSERT_EQ(work.problem(), "");
        const std::time_t now = std::time(nullptr);
        ASSERT_TRUE(work.add("BEGIN:VEVENT\r\nDTSTAMP:" + utcText(now) +
                             "\r\nUID:standup\r\nSUMMARY:Weekly standup\r\n"
                             "DTSTART:" +
                             utcText(now + 5 * 60) + "\r\nDTEND:" + utcText(now + 35 * 60) +
                             "\r\nLOCATION:https://acme.zoom.us/j/8812345\r\nEND:VEVENT\r\n"))
            << work.problem();
    }

    VirtualDisplay screen;
    fs::path home;
};

TEST_F(ProgramCalendar, AMeetingAddedWithinTheLeadTimeArmsPrivacyMode) {
    auto program = launch();
    const std::size_t off = windows(*program);
    addMeetingSoon("qc-program");
    EXPECT_TRUE(eventually([&] { return windows(*program) > off; })) << "Privacy Mode covers the screen\n"
                                                                     << program->output();

    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
    std::stringstream stored;
    stored << std::ifstream(defaultsFile()).rdbuf();
    EXPECT_NE(stored.str().find("privacySessions"), std::string::npos) << "the session is recorded";
    EXPECT_EQ(program->output().find("calendars are not read"), std::string::npos) << program->output();
}

// The session bus crashes and a new one starts at the same address, the calendar service on it: the
// program keeps running, says once that calendars are not read, and reads them again by itself.
TEST_F(ProgramCalendar, AfterTheSessionBusCameBackAMeetingStillArmsPrivacyMode) {
    auto program = launch();
    const std::size_t off = windows(*program);
    service->killBus();
    ASSERT_TRUE(program->waitForLine("quietcurtain: the session bus closed", 20s)) << program->output();
    ASSERT_TRUE(service->start()) << service->problem();
    // Asked for again every ten seconds.
    ASSERT_TRUE(program->waitForLine("quietcurtain: a session bus answers again", 40s)) << program->output();

    addMeetingSoon("qc-program-again");
    EXPECT_TRUE(eventually([&] { return windows(*program) > off; })) << "Privacy Mode covers the screen\n"
                                                                     << program->output();
    const std::string output = program->output();
    EXPECT_EQ(output.find("session bus closed"), output.rfind("session bus closed")) << "said once";
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
}

// The calendar service is down when the program starts: the request for access made at launch is
// refused, and once the service runs the program reads its calendars by itself, with no restart and
// no second request.
TEST_F(ProgramCalendar, AServiceDownAtLaunchIsReadOnceItRuns) {
    service->stop();
    auto program = launch();
    const std::size_t off = windows(*program);
    ASSERT_TRUE(service->start()) << service->problem();
    addMeetingSoon("qc-program-late");
    // The service is asked for again every ten seconds.
    EXPECT_TRUE(eventually([&] { return windows(*program) > off; }, 40s))
        << "Privacy Mode covers the screen\n"
        << program->output();
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
    EXPECT_NE(program->output().find("quietcurtain: the calendar service does not answer"), std::string::npos)
        << "the service was down at launch\n"
        << program->output();
}

} // namespace
} // namespace qc::test
