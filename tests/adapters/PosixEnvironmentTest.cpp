/*
 * Checks the facts read from a Linux system. Parsing of release, locale and zone strings is tested
 * on fixed text, while values that differ between machines are only held to loose bounds. The
 * calendar test sets the process's zone and locale first, so its expected times do not depend on
 * the host.
 */
#include "adapters/posix/PosixEnvironment.h"
#include "support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace qc {
namespace {

TEST(PosixEnvironment, KernelReleaseGivesThreeNumbers) {
    struct Case {
        const char* release;
        SystemVersion expected;
    };
    // Missing numbers count as 0 and a fourth is dropped. In "6.8-rc3" the 3 must not become the
    // third number, because reading stops at the dash. An oversized number is capped, yet the 1
    // and 2 after it are still read.
    const std::vector<Case> cases{
        {"6.1.0-18-amd64", {"Linux", 6, 1, 0}},
        {"5.15.153.1-microsoft-standard-WSL2", {"Linux", 5, 15, 153}},
        {"6.8", {"Linux", 6, 8, 0}},
        {"6.8-rc3", {"Linux", 6, 8, 0}},
        {"", {"Linux", 0, 0, 0}},
        {"99999999999.1.2", {"Linux", 9'999'999, 1, 2}}, // held short of overflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(PosixEnvironment::parseKernelRelease(c.release), c.expected);
    }
}

TEST(PosixEnvironment, LocaleAndZoneNames) {
    EXPECT_EQ(PosixEnvironment::localeFromVariable("de_DE.UTF-8"), "de_DE");
    EXPECT_EQ(PosixEnvironment::localeFromVariable("sr_RS@latin"), "sr_RS");
    EXPECT_EQ(PosixEnvironment::localeFromVariable("C.UTF-8"), "en_US_POSIX");
    EXPECT_EQ(PosixEnvironment::localeFromVariable("POSIX"), "en_US_POSIX");
    EXPECT_EQ(PosixEnvironment::zoneFromPath("/usr/share/zoneinfo/Europe/Berlin"), "Europe/Berlin");
    EXPECT_EQ(PosixEnvironment::zoneFromPath(":America/New_York"), "America/New_York");
    // A path that holds no zone name gives an empty string instead of a made-up zone.
    EXPECT_EQ(PosixEnvironment::zoneFromPath("/etc/localtime"), "");
    EXPECT_EQ(PosixEnvironment::zoneFromPath("../../etc/passwd"), "");
}

TEST(PosixEnvironment, ReadsThisSystemsFacts) {
    PosixEnvironment env;
    EXPECT_GE(env.processorCount(), 1);
    EXPECT_GT(env.physicalMemoryBytes(), 0u);
    EXPECT_EQ(env.operatingSystemVersion().name, "Linux");
    EXPECT_FALSE(env.timeZoneIdentifier().empty());
    // Without a mounted /proc this control cannot be read, so the check is left out there.
    if (std::filesystem::exists("/proc/sys/kernel/ostype")) {
        EXPECT_EQ(env.systemControl("kernel.ostype"), "Linux");
    }
    EXPECT_FALSE(env.systemControl("no.such.control"));
    // Dots in a control name stand for the folders below /proc/sys. Names with empty parts,
    // slashes or parent steps must give no value, even where a lenient path lookup would still
    // reach a real file.
    for (const char* name :
         {"", "..kernel.ostype", "kernel..ostype", "kernel/ostype", "kernel.ostype.", "../x"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(env.systemControl(name));
    }
}

TEST(PosixEnvironment, DaysAndTimesOfDayFollowTheZoneOfTheProcess) {
    // A zone given by its rule, 9 hours east of UTC, so no zone database is needed.
    ScopedVariable zone("TZ", "XST-9");
    ScopedVariable locale("LC_ALL", "C");
    PosixEnvironment env;
    const Date evening = Date::since1970(1709584200.0); // 2024-03-04 20:30 UTC, 05:30 on the 5th there
    // 05:30 is 19,800 seconds after local midnight, and 1709584200 - 19800 = 1709564400. Midnight
    // in UTC would be 1709510400, so ignoring the zone fails here.
    EXPECT_EQ(env.startOfDay(evening), Date::since1970(1709564400.0)); // 2024-03-05 00:00 there
    EXPECT_EQ(env.shortTimeOfDay(evening), "05:30");
    EXPECT_EQ(env.timeOfDayWithSeconds(evening + 7), "05:30:07");
    EXPECT_EQ(env.abbreviatedDateAndTime(evening), "Mar 5, 2024 at 05:30");
    // The hour counts from local midnight, not from the moment given.
    EXPECT_EQ(env.timeOnDay(evening, 14), Date::since1970(1709564400.0 + 14 * 3600));
    // A moment the C library cannot place is its own start of day and has no time of day.
    EXPECT_EQ(env.startOfDay(Date::distantFuture() + 1e300), Date::distantFuture() + 1e300);
    // NaN makes every ordered comparison false, so a range check that only looks for too small or
    // too large would let it through.
    EXPECT_EQ(env.shortTimeOfDay(Date::since1970(std::nan(""))), "");
    EXPECT_EQ(env.abbreviatedDateAndTime(Date::since1970(std::nan(""))), "");
}

} // namespace
} // namespace qc
