/*
 * Checks the choice of a home folder by table: an absolute HOME wins, else an absolute entry from
 * the password database, else there is none.
 */
#include "adapters/posix/UserHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(UserHome, AnAbsoluteHomeElseThePasswordDatabasesElseNone) {
    struct Case {
        const char* name;
        const char* home;
        std::optional<std::string> passwordHome;
        std::optional<std::string> expected;
    };
    // Each source is tested by itself: in the last two rows HOME is refused first and then the
    // entry, for being relative or empty.
    const std::vector<Case> cases{
        {"an absolute HOME", "/home/ana", "/home/other", "/home/ana"},
        {"HOME unset", nullptr, "/home/ana", "/home/ana"},
        {"HOME empty", "", "/home/ana", "/home/ana"},
        {"HOME relative", "home/ana", "/home/ana", "/home/ana"},
        {"HOME unset and no entry", nullptr, std::nullopt, std::nullopt},
        {"HOME relative and a relative entry", ".", "ana", std::nullopt},
        {"HOME empty and an empty entry", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(userHomeFolder(c.home, c.passwordHome), c.expected);
    }
}

} // namespace
} // namespace qc
