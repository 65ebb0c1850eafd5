// The program's calendar store opens the desktop's calendar service (the test's own) on a thread of its
// own: nothing answers on the main thread until the test hands the opening's result over, then requests
// that waited and whatever waited for the store go to the service's store; and the program's first
// window does not wait for a service that does not answer.
#include "CalendarTest.h"
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"

#include "app/desktop/CalendarService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace qc::test {
namespace {

namespace fs = std::filesystem;

class CalendarServiceStoreTest : public CalendarServiceTest {};

TEST_F(CalendarServiceStoreTest, AnswersThroughTheServiceOnceItHasOpened) {
    CalendarWriter work("qc-opening", "Opening");
    ASSERT_EQ(work.problem(), "");
    CalendarServiceStore store(loop);
    int ready = 0;
    store.whenReady([&] { ++ready; });
    std::optional<CalendarAccessAnswer> answer;
    store.requestFullAccess([&](CalendarAccessAnswer a) { answer = a; });
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::notDetermined);
    EXPECT_TRUE(store.calendars().empty());

    ASSERT_TRUE(loop.deliverUntil([&] { return ready > 0; }));
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(store.answering());
    EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::fullAccess);
    ASSERT_TRUE(loop.deliverUntil([&] { return answer.has_value(); })) << "the waiting request is answered";
    EXPECT_TRUE(answer->granted);
    const auto calendars = store.calendars();
    EXPECT_TRUE(std::any_of(calendars.begin(), calendars.end(),
                            [](const CalendarInfo& c) { return c.title == "Opening"; }));
}

TEST_F(CalendarServiceStoreTest, AServiceDownAtLaunchIsAskedAgainAtEachRequest) {
    service->stop();
    CalendarServiceStore store(loop);
    std::vector<CalendarAccessAnswer> answers;
    store.requestFullAccess([&](CalendarAccessAnswer a) { answers.push_back(a); });
    ASSERT_TRUE(loop.deliverUntil([&] { return answers.size() == 1; }));
    EXPECT_FALSE(answers[0].granted);
    EXPECT_FALSE(store.answering());

    ASSERT_TRUE(service->start()) << service->problem();
    store.requestFullAccess([&](CalendarAccessAnswer a) { answers.push_back(a); });
    ASSERT_TRUE(loop.deliverUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1].granted) << "the service is opened again and asked";
    EXPECT_TRUE(store.answering());
    EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::fullAccess);
}

// A service stopped or stalled at launch: the request made then is refused, and when the service
// answers the store says so by itself, with full access, and lists its calendars.
TEST_F(CalendarServiceStoreTest, AServiceThatDidNotAnswerAtLaunchIsFollowedUntilItDoes) {
    CalendarWriter work("qc-followed", "Followed");
    ASSERT_EQ(work.problem(), "");
    struct Case {
        const char* name;
        bool stalled;
    };
    for (const auto& c : {Case{"stopped", false}, Case{"stalled", true}}) {
        SCOPED_TRACE(c.name);
        if (c.stalled) {
            service->freezeRegistry(true);
        } else {
            service->stop();
        }
        CalendarServiceStore store(loop);
        int changes = 0;
        auto connection = store.changed.connect([&] { ++changes; });
        std::optional<CalendarAccessAnswer> answer;
        store.requestFullAccess([&](CalendarAccessAnswer a) { answer = a; });
        ASSERT_TRUE(loop.deliverUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(answer->granted);
        EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::notDetermined);

        if (c.stalled) {
            service->freezeRegistry(false);
        } else {
            ASSERT_TRUE(service->start()) << service->problem();
        }
        ASSERT_TRUE(loop.deliverUntil(
            [&] { return changes > 0 && store.authorizationStatus() == CalendarAuthorization::fullAccess; }));
        EXPECT_TRUE(store.answering());
        EXPECT_TRUE(loop.deliverUntil([&] {
            const auto calendars = store.calendars();
            // The listing this asks for leaves on a later turn.
            loop.sim.runUntilIdle();
            return std::any_of(calendars.begin(), calendars.end(),
                               [](const CalendarInfo& i) { return i.title == "Followed"; });
        }));
    }
}

// At the quit the main loop no longer hands results over: a service's store opened meanwhile is ended
// by the end of the work, there and then, rather than left in the loop's queue to be let go after the
// loop it posts to; handed over later, it is gone.
TEST_F(CalendarServiceStoreTest, AStoreOpenedAfterTheLoopStoppedIsEndedWithTheWork) {
    CalendarServiceStore store(loop);
    ASSERT_TRUE(store.waitUntilOpened(std::chrono::steady_clock::now() + 60s));
    EXPECT_TRUE(store.endWork(std::chrono::steady_clock::now() + 20s));
    loop.deliver();
    EXPECT_FALSE(store.answering());
    EXPECT_TRUE(store.calendars().empty());
    std::optional<CalendarAccessAnswer> answer;
    store.requestFullAccess([&](CalendarAccessAnswer a) { answer = a; });
    EXPECT_FALSE(loop.deliver(100ms)) << "nothing is opened again after the end";
}

TEST_F(CalendarServiceStoreTest, TheFirstWindowDoesNotWaitForAServiceThatDoesNotAnswer) {
    VirtualDisplay screen;
    if (!screen.problem().empty()) GTEST_SKIP() << "no virtual display: " << screen.problem();
    const fs::path home = freshProgramHome("qc-calendar-wait-");
    service->freezeRegistry(true);
    ChildProcess program(QC_PROGRAM, {}, programEnvironment(screen.display(), home, service->address()));
    const auto gaveUp = program.waitForLine("quietcurtain: the calendar service does not answer", 30s);
    service->freezeRegistry(false);
    ASSERT_TRUE(gaveUp) << program.output();
    const std::string output = program.output();
    const auto shown = output.find("quietcurtain: shown");
    ASSERT_NE(shown, std::string::npos) << output;
    EXPECT_LT(shown, output.find("calendar service does not answer")) << output;
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(20s), 0) << program.output();
    fs::remove_all(home);
}

} // namespace
} // namespace qc::test
