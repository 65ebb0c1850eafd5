/*
 * Runs the layer check on the project's own src folder and on small trees written to the temporary
 * directory. The first test reads the real table and turns each violation into a failure of its
 * own. The FixtureTree tests start from a tree that passes, add files that break the table, and
 * compare the files and lines that come back. The last test gives parseTable() a faulty text and
 * counts the errors.
 */
#include "layers/LayerCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qc::layers {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    // A file that cannot be opened gives an empty string. For layers.txt that means an empty table
    // without errors, and then check() reports each source file as being in no folder.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Layers, EveryIncludeUnderSrcPointsDown) {
    // The macro must expand to a string literal, since it is joined to "/src" by the compiler.
    const fs::path src = QC_SOURCE_DIR "/src";
    std::vector<std::string> errors;
    auto table = parseTable(readFile(src / "layers.txt"), &errors);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    // ADD_FAILURE does not end the test, so one run lists all the violations.
    for (const auto& v : check(src, table))
        ADD_FAILURE() << describe(v);
}

// A small tree with one include that points up, one sideways, one allowed and one of a file that is not
// ours: the check names exactly the two bad ones, with file and line.
class FixtureTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the tests of this fixture apart. The seed can be the same in two
        // runs, so a tree left by an earlier one is removed before anything is written.
        root = fs::temp_directory_path() /
               ("qc-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        write("platform/Port.h", "#pragma once\n");
        write("core/State.h", "#pragma once\n#include \"platform/Port.h\"\n#include <vector>\n");
        write("protections/Cover.h", "#pragma once\n#include \"core/State.h\"\n");
        write("detection/Probe.h", "#pragma once\n");
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& text) {
        // An ofstream does not create folders. The stream below is a temporary that closes at the
        // end of its statement, so the text is on disk before check() reads it.
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    // Protections and detection may both include core and platform but not each other, which is
    // what makes an include between them a sideways one.
    Table table() {
        return parseTable("platform:\ncore: platform\nprotections: core platform\ndetection: core platform\n",
                          nullptr);
    }
    fs::path root;
};

TEST_F(FixtureTree, CleanTreePasses) {
    EXPECT_TRUE(check(root, table()).empty());
}

TEST_F(FixtureTree, UpwardAndSidewaysIncludesAreNamed) {
    write("core/Engine.cpp",
          "#include \"core/State.h\"\n\n#include \"protections/Cover.h\"\n#include \"httplib.h\"\n");
    write("detection/Probe.cpp", "#include \"detection/Probe.h\"\n#include \"protections/Cover.h\"\n");
    auto violations = check(root, table());
    ASSERT_EQ(violations.size(), 2u);
    // The violations can be indexed because check() sorts the paths: "core/" comes before
    // "detection/".
    EXPECT_EQ(violations[0].file, "core/Engine.cpp");
    EXPECT_EQ(violations[0].line, 3);
    EXPECT_EQ(violations[0].included, "protections/Cover.h");
    EXPECT_EQ(violations[1].file, "detection/Probe.cpp");
    EXPECT_EQ(violations[1].line, 2);
    EXPECT_NE(describe(violations[0]).find("core/Engine.cpp:3"), std::string::npos);
}

TEST_F(FixtureTree, SubfolderIsItsOwnLayerAndStrayFilesAreNamed) {
    auto t = parseTable("platform:\nplatform/sim: platform\ncore: platform\n", nullptr);
    write("platform/sim/Sim.h", "#include \"platform/Port.h\"\n");
    write("core/Uses.cpp", "#include \"platform/sim/Sim.h\"\n");
    write("stray/Thing.cpp", "\n");
    // The four are core/Uses.cpp for its include, and detection/Probe.h, protections/Cover.h and
    // stray/Thing.cpp for their folders. The include inside Cover.h adds nothing, as a stray
    // file's includes are not read.
    auto violations = check(root, t);
    std::vector<std::string> seen;
    for (const auto& v : violations)
        seen.push_back(describe(v));
    // core may include platform but not platform/sim; protections and detection are unknown to this
    // table, so their files are stray too.
    EXPECT_EQ(violations.size(), 4u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(std::any_of(violations.begin(), violations.end(),
                            [](const Violation& v) { return v.file == "core/Uses.cpp" && v.line == 1; }));
}

TEST(LayerTable, ErrorsAreReported) {
    std::vector<std::string> errors;
    parseTable("core platform\ncore: ghost\nkit:\nkit:\n", &errors);
    EXPECT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);
}

} // namespace
} // namespace qc::layers
