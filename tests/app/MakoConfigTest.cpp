/*
 * Checks two lookups that work on strings alone: one decides from a configuration's text whether
 * notifications are held, the other derives the file's path from two directories. Neither test
 * reads a file or the environment.
 */
#include "shortcuts/DoNotDisturb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc::shortcuts {
namespace {

TEST(MakoConfigTest, HoldsOnlyWithASectionOfTheModeAloneThatHidesNotifications) {
    struct Case {
        const char* name;
        std::string config;
        bool holds;
    };
    // A key belongs to the nearest header above it, so the [urgency=high] line takes invisible=1
    // away from the mode. The header must also match whole: an added app-name criterion makes the
    // section count for nothing.
    for (const Case& c : std::vector<Case>{
             {"none", "", false},
             {"the usual section", "font=Inter 10\n\n[mode=do-not-disturb]\ninvisible=1\n", true},
             {"spaces, a true and CR LF line ends", "[mode=do-not-disturb]\r\n  invisible = true \r\n", true},
             {"the section without invisible", "[mode=do-not-disturb]\nborder-size=2\n", false},
             {"invisible switched off", "[mode=do-not-disturb]\ninvisible=0\n", false},
             {"invisible under another section", "[mode=do-not-disturb]\n[urgency=high]\ninvisible=1\n",
              false},
             {"another mode", "[mode=away]\ninvisible=1\n", false},
             {"the mode with another criterion", "[mode=do-not-disturb app-name=foo]\ninvisible=1\n", false},
             {"a comment", "# [mode=do-not-disturb]\n# invisible=1\n", false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makoConfigHolds(c.config), c.holds);
    }
}

TEST(MakoConfigTest, IsReadWhereMakoReadsIt) {
    EXPECT_EQ(makoConfigPath("/x", "/home/u"), "/x/mako/config");
    EXPECT_EQ(makoConfigPath("relative", "/home/u"), "/home/u/.config/mako/config");
    // A null first directory is treated like a relative one. With both null the result is empty,
    // not a path relative to the working directory.
    EXPECT_EQ(makoConfigPath(nullptr, "/home/u"), "/home/u/.config/mako/config");
    EXPECT_EQ(makoConfigPath(nullptr, nullptr), "");
}

} // namespace
} // namespace qc::shortcuts
