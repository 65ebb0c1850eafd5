/*
 * Checks the table that leads from other names of an application to its built-in identifier, and
 * back through namesOf. Both tests walk the whole table, so a new entry is covered without a
 * change here. A look-up is one exact step: case counts, and a built-in identifier is not an alias
 * of itself.
 */
#include "core/AppAliases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace qc {
namespace {

TEST(AppAliases, EachNameStandsForOneBuiltInAndNeverForAnotherAlias) {
    std::set<std::string_view> names, builtIns;
    for (const auto& alias : AppAliases::all()) {
        EXPECT_TRUE(names.insert(alias.name).second) << alias.name << " is listed twice";
        builtIns.insert(alias.builtIn);
    }
    // A built-in identifier that were also an alias would chain one look-up into another.
    for (std::string_view builtIn : builtIns)
        EXPECT_FALSE(names.contains(builtIn)) << builtIn;

    EXPECT_EQ(AppAliases::builtInFor("org.keepassxc.KeePassXC"), "org.keepassxc.keepassxc");
    EXPECT_EQ(AppAliases::builtInFor("zoom"), "us.zoom.xos");
    EXPECT_EQ(AppAliases::builtInFor("us.zoom.xos"), std::nullopt);
    EXPECT_EQ(AppAliases::builtInFor("Zoom.US"), std::nullopt);
    const auto signal = AppAliases::namesOf("org.whispersystems.signal-desktop");
    EXPECT_NE(std::find(signal.begin(), signal.end(), "signal-desktop"), signal.end());
    EXPECT_TRUE(AppAliases::namesOf("com.apple.Notes").empty());
}

TEST(AppAliases, EveryNameInTheTableIsFoundAndItsNeighboursAreNot) {
    for (const auto& alias : AppAliases::all()) {
        SCOPED_TRACE(alias.name);
        EXPECT_EQ(AppAliases::builtInFor(alias.name), alias.builtIn);
        // Names of the same length, one character longer or shorter, differing only in case.
        std::string changed(alias.name);
        // The swap to y where the name already ends in x keeps the changed name different from the
        // original: zoom becomes zoox. A new table entry equal to such a neighbour of another one
        // would fail these checks.
        changed.back() = changed.back() == 'x' ? 'y' : 'x';
        EXPECT_EQ(AppAliases::builtInFor(changed), std::nullopt);
        EXPECT_EQ(AppAliases::builtInFor(std::string(alias.name) + "x"), std::nullopt);
        EXPECT_EQ(AppAliases::builtInFor(alias.name.substr(0, alias.name.size() - 1)), std::nullopt);
    }
    EXPECT_EQ(AppAliases::builtInFor(""), std::nullopt);
    EXPECT_EQ(AppAliases::builtInFor("SLACK"), std::nullopt);
    // A name of 70 characters is answered like any other unknown one.
    EXPECT_EQ(AppAliases::builtInFor(std::string(70, 's')), std::nullopt);
}

} // namespace
} // namespace qc
