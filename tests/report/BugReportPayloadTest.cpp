/*
 * Checks how a filled-in report form becomes the JSON that is sent. The form, a report id, the
 * uploaded attachments, a simulated environment and a time go through makePayload and toJson, and
 * the encoders turn the result into text. The last tests pin down single values on their own:
 * memory rounding, thermal state names and the UTC time stamp.
 */
#include "report/BugReportPayload.h"
#include "platform/sim/SimPorts.h"
#include "report/SystemProfile.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

// The three quarters of a second are there to be dropped: the expected createdAt is 09:00:00Z,
// neither rounded up nor with a fraction.
const Date kMonday9am = Date::since1970(1767603600.75); // 2026-01-05 09:00:00.75 UTC

ReportSnapshot fullForm() {
    ReportSnapshot s;
    s.kind = ReportKind::feature;
    s.description = "It breaks / sometimes";
    s.email = "a@b.c";
    s.includeDiagnostics = true;
    return s;
}

TEST(BugReportPayload, EncodesEveryMemberWithSortedKeysAndSlashesAsTheyAre) {
    SimEnvironment env;
    env.arch = "sparc"; // the machine's architecture must not leak into the report
    auto payload = makePayload(fullForm(), "ID-1", {{"reports/1/a.png", "a.png", 3}}, env, kMonday9am);
    const std::string arch(SystemProfile::buildArchitecture());
    EXPECT_EQ(
        encodeCompact(payload.toJson()),
        R"({"app":"quietcurtain","appBuild":"1","appVersion":"1.0.0","attachments":[{"filename":"a.png",)"
        R"("pathname":"reports/1/a.png","size":3}],"consentLevel":"diagnostics",)"
        R"("createdAt":"2026-01-05T09:00:00Z","description":"It breaks / sometimes","diagnostics":{)"
        R"("architecture":")" +
            arch +
            R"(","cpuCores":8,"deviceModel":"Mac14,2","locale":"en_US","memoryGB":16,)"
            R"("thermalState":"nominal","timeZone":"Europe/Berlin"},"email":"a@b.c","kind":"feature",)"
            R"("osVersion":"macOS 14.5.0","reportId":"ID-1"})");
}

TEST(BugReportPayload, OptionalMembersAreLeftOutNeverNull) {
    SimEnvironment env;
    auto form = fullForm();
    form.kind = ReportKind::bug;
    form.email = "";
    form.includeDiagnostics = false;
    auto json = makePayload(form, "ID-2", {}, env, kMonday9am).toJson();
    EXPECT_FALSE(json.contains("diagnostics"));
    EXPECT_FALSE(json.contains("email"));
    EXPECT_FALSE(json.contains("attachments"));
    EXPECT_EQ(json["consentLevel"], "basic");
    EXPECT_EQ(json["kind"], "bug");
    // The text search also catches a null at any depth, which the top-level contains checks would
    // miss.
    EXPECT_EQ(encodeCompact(json)->find("null"), std::string::npos);
}

TEST(BugReportPayload, PrettyFormHasTheSameMembersOnSeveralLines) {
    SimEnvironment env;
    auto json = makePayload(fullForm(), "ID-3", {}, env, kMonday9am).toJson();
    auto pretty = encodePretty(json);
    ASSERT_TRUE(pretty);
    EXPECT_NE(pretty->find('\n'), std::string::npos);
    EXPECT_NE(pretty->find("It breaks / sometimes"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(*pretty), json);
}

TEST(BugReportPayload, TextThatIsNotUtf8IsWrittenWithReplacements) {
    SimEnvironment env;
    auto json = makePayload(fullForm(), "ID-4", {{"p", "shot\xFF.png", 1}}, env, kMonday9am).toJson();
    auto encoded = encodeCompact(json);
    ASSERT_TRUE(encoded);
    // The byte FF never occurs in valid UTF-8. It becomes EF BF BD, the encoding of U+FFFD, and
    // the rest of the name stays; by default the JSON library would throw on such text.
    EXPECT_NE(encoded->find("shot\xEF\xBF\xBD.png"), std::string::npos);
}

TEST(BugReportPayload, MemoryIsRoundedToWholeGibibytesHalvesUp) {
    struct Case {
        std::uint64_t bytes;
        std::int64_t gb;
    };
    // 8.5 GiB is 9,126,805,504 bytes and gives 9; one byte less gives 8. The largest 64-bit value
    // gives 2^34, which adding half a GiB to the bytes first would miss by wrapping around.
    const std::vector<Case> cases{
        {8ULL << 30, 8}, {9'126'805'504ULL, 9}, {9'126'805'503ULL, 8},
        {0, 0},          {(1ULL << 29) - 1, 0}, {~0ULL, 17'179'869'184},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(memoryGigabytes(c.bytes), c.gb);
    }
}

TEST(BugReportPayload, ThermalStatesByNumber) {
    const std::vector<std::pair<int, std::string>> cases{{0, "nominal"},  {1, "fair"},    {2, "serious"},
                                                         {3, "critical"}, {4, "unknown"}, {-1, "unknown"}};
    for (const auto& [state, name] : cases) {
        SCOPED_TRACE(state);
        EXPECT_EQ(thermalStateName(state), name);
    }
}

TEST(BugReportPayload, CreatedAtIsUtcWithWholeSeconds) {
    EXPECT_EQ(iso8601(Date::since1970(0)), "1970-01-01T00:00:00Z");
    // 951782400 is the first second of 29 February 2000. A millisecond earlier must still read
    // 23:59:59 on the 28th, so the fraction is cut off, not rounded.
    EXPECT_EQ(iso8601(Date::since1970(951782399.999)), "2000-02-28T23:59:59Z");
    EXPECT_EQ(iso8601(Date::since1970(951868800)), "2000-03-01T00:00:00Z"); // after 29 February
}

} // namespace
} // namespace qc
