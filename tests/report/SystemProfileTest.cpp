/*
 * Checks how SystemProfile turns what an environment reports into report text, and how the
 * trimming and lossy UTF-8 helpers treat awkward bytes. The profile tests fill a SimEnvironment,
 * build a SystemProfile on it and compare one string. The table tests run named cases under
 * SCOPED_TRACE, so a failure says which input caused it.
 */
#include "report/SystemProfile.h"
#include "platform/sim/SimPorts.h"
#include "report/Text.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(SystemProfile, SystemControlValuesReadAsText) {
    struct Case {
        const char* name;
        // No value leaves the name out of the environment, while an empty string registers it with
        // nothing in it. Both read as "unknown", yet a value that starts with a zero byte reads as
        // empty text.
        std::optional<std::string> raw;
        std::string expected;
    };
    // Inputs holding a zero byte pass their length, because the plain constructor would stop
    // there: 7 characters, the zero and 4 more make 12. The invalid case splits its literal since
    // a and b are hex digits that the \xFF escape would swallow.
    const std::vector<Case> cases{
        {"missing name", std::nullopt, "unknown"},
        {"empty value", std::string(), "unknown"},
        {"first byte zero", std::string("\0abc", 4), ""},
        {"stops at the first zero byte", std::string("Mac14,2\0junk", 12), "Mac14,2"},
        {"no zero byte at all", std::string("Mac14,2"), "Mac14,2"},
        {"invalid UTF-8 is replaced",
         std::string("\xFF"
                     "ab\xC3",
                     4),
         "\xEF\xBF\xBD"
         "ab\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimEnvironment env;
        env.systemControls.clear();
        if (c.raw) env.systemControls["hw.model"] = *c.raw;
        EXPECT_EQ(SystemProfile(env).sysctlString("hw.model"), c.expected);
    }
}

TEST(SystemProfile, OsVersionAlwaysWritesThreeNumbers) {
    SimEnvironment env;
    env.osVersion = {"macOS", 14, 5, 0};
    EXPECT_EQ(SystemProfile(env).osVersion(), "macOS 14.5.0");
    env.osVersion = {"Linux", 6, 12, 3};
    EXPECT_EQ(SystemProfile(env).osVersion(), "Linux 6.12.3");
}

TEST(SystemProfile, VersionAndBuildReadDevWhenTheBuildCarriesNone) {
    SimEnvironment env;
    env.version = "2.3";
    env.build = "417";
    EXPECT_EQ(SystemProfile(env).appVersion(), "2.3");
    EXPECT_EQ(SystemProfile(env).appBuild(), "417");
    env.version.reset();
    env.build.reset();
    EXPECT_EQ(SystemProfile(env).appVersion(), "dev");
    EXPECT_EQ(SystemProfile(env).appBuild(), "dev");
}

// The compiler's target macros pick the expected name, so an x86_64 build expects "x86_64" even
// when it runs translated on an arm64 Mac.
TEST(SystemProfile, ArchitectureIsTheBuildsNotTheMachines) {
    auto arch = SystemProfile::buildArchitecture();
#if defined(__x86_64__)
    EXPECT_EQ(arch, "x86_64");
#elif defined(__aarch64__)
    EXPECT_EQ(arch, "arm64");
#else
    EXPECT_FALSE(arch.empty());
#endif
}

TEST(Text, TrimsWhiteSpaceAndLineBreaksOfEveryKind) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Blanks have to be matched as whole UTF-8 characters, and an invalid byte counts as text, so
    // the spaces inside a pair of them stay.
    const std::vector<Case> cases{
        {"ascii", " \t\r\n a b \n\v\f", "a b"},
        {"only blanks", " \n \t ", ""},
        {"no-break and ideographic spaces", "\xC2\xA0x\xE3\x80\x80", "x"},
        {"line and paragraph separators", "\xE2\x80\xA8x y\xE2\x80\xA9", "x y"},
        {"next line", "\xC2\x85x\xC2\x85", "x"},
        {"inner text untouched", "a\n\nb", "a\n\nb"},
        {"not white space: non-breaking joiner", "\xE2\x81\xA0x", "\xE2\x81\xA0x"},
        {"invalid bytes stop the trim", "\xFF x \xFF", "\xFF x \xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimWhitespaceAndNewlines(c.in), c.out);
    }
}

TEST(Text, ReplacesEachMaximalInvalidSequence) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::string r = "\xEF\xBF\xBD";
    // One replacement covers the longest prefix that could still have begun a character: E2 82
    // before "a" gives one. C0 can't begin any and ED doesn't allow A0 next, so those inputs get
    // one per byte.
    const std::vector<Case> cases{
        {"valid text passes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"lone continuation", "\x80", r},
        {"truncated three-byte sequence is one replacement",
         "\xE2\x82"
         "a",
         r + "a"},
        {"overlong two-byte form", "\xC0\xAF", r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"truncated at the end", "ab\xF0\x9F\x98", "ab" + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeUtf8Lossy(c.in), c.out);
    }
}

} // namespace
} // namespace qc
