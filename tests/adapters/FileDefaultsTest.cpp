#include "adapters/posix/FileDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace qc {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory, removed afterwards; the store lives one level down so that its
// directory has to be created on the first write.
class FileDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qc-defaults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = (dir / "quietcurtain" / "defaults.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeFile(const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string readFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    fs::path dir;
    std::string path;
};

TEST_F(FileDefaultsTest, EveryValueTypeSurvivesARestartWithItsType) {
    Bytes allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<std::uint8_t>(i));
    struct Case {
        const char* key;
        DefaultsValue value;
    };
    const std::vector<Case> cases{
        {"true", true},
        {"false", false},
        {"int", std::int64_t{35}},
        {"int zero", std::int64_t{0}},
        {"int min", std::numeric_limits<std::int64_t>::min()},
        {"int max", std::numeric_limits<std::int64_t>::max()},
        {"whole double", 3.0},
        {"fraction", 0.1},
        {"negative double", -789296400.125},
        {"tiny double", 5e-324},
        {"text", std::string("\u2318\u21E7P")},
        {"text with quotes and line feeds", std::string("a\"b\\c\nd")},
        {"empty text", std::string()},
        {"text that looks like base64", std::string("AAEC")},
        {"data", Bytes{0, 1, 2, 0xff}},
        {"empty data", Bytes{}},
        {"every byte", allBytes},
    };
    {
        FileDefaults store(path);
        for (const auto& c : cases)
            store.set(c.key, c.value);
        EXPECT_TRUE(store.lastWriteSucceeded());
    }
    FileDefaults reopened(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto v = reopened.value(c.key);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->index(), c.value.index()) << "the value's type survives";
        EXPECT_EQ(*v, c.value);
    }
    // Typed reads keep the port's rules: an integer read of a double is absent, a double read of an
    // integer is its value, data is never text.
    EXPECT_FALSE(reopened.intValue("whole double").has_value());
    EXPECT_EQ(reopened.doubleValue("int"), 35.0);
    EXPECT_FALSE(reopened.stringValue("data").has_value());
    EXPECT_FALSE(reopened.dataValue("text that looks like base64").has_value());
}

TEST_F(FileDefaultsTest, RemoveAndOverwriteReachTheFile) {
    {
        FileDefaults store(path);
        store.set("a", std::int64_t{1});
        store.set("b", true);
        store.set("a", std::string("now text"));
        store.remove("b");
    }
    FileDefaults reopened(path);
    EXPECT_EQ(reopened.stringValue("a"), "now text");
    EXPECT_FALSE(reopened.value("b").has_value());
}

TEST_F(FileDefaultsTest, WriteIsAtomicAndLeavesNoTemporaryFile) {
    FileDefaults store(path);
    store.set("k", std::string("v"));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(FileDefaultsTest, NonFiniteDoubleIsKeptInMemoryAndTheFileStaysReadable) {
    {
        FileDefaults store(path);
        store.set("nan", std::numeric_limits<double>::quiet_NaN());
        store.set("inf", std::numeric_limits<double>::infinity());
        store.set("kept", std::int64_t{7});
        EXPECT_TRUE(std::isinf(*store.doubleValue("inf")));
    }
    FileDefaults reopened(path);
    EXPECT_EQ(reopened.intValue("kept"), 7);
    EXPECT_FALSE(reopened.value("inf").has_value());
    EXPECT_FALSE(fs::exists(path + ".unreadable"));
}

TEST_F(FileDefaultsTest, InvalidUtf8TextIsWrittenReplacedNeverRaw) {
    {
        FileDefaults store(path);
        store.set("name", std::string("Zoom\xff"));
    }
    FileDefaults reopened(path);
    EXPECT_EQ(reopened.stringValue("name"), "Zoom\xEF\xBF\xBD");
}

TEST_F(FileDefaultsTest, UnreadableFileIsMovedAsideNotOverwritten) {
    const std::vector<std::pair<const char*, std::string>> cases{
        {"not JSON", "{\"a\": tru"},
        {"JSON but not an object", "[1, 2]"},
        {"empty file", ""},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        fs::remove(path + ".unreadable");
        writeFile(text);
        FileDefaults store(path);
        EXPECT_FALSE(store.value("a").has_value());
        store.set("fresh", true);
        EXPECT_EQ(readFile(path + ".unreadable"), text);
        EXPECT_EQ(FileDefaults(path).boolValue("fresh"), true);
    }
}

TEST_F(FileDefaultsTest, ReadsAFileWrittenByHand) {
    writeFile(R"({"b": true, "i": -3, "d": 2.5, "whole": 4.0, "s": "x", "bytes": {"data": "AAEC"},
                 "huge": 18446744073709551615, "list": [1], "bad data": {"data": "!!"}})");
    FileDefaults store(path);
    EXPECT_EQ(store.boolValue("b"), true);
    EXPECT_EQ(store.intValue("i"), -3);
    EXPECT_EQ(store.doubleValue("d"), 2.5);
    EXPECT_FALSE(store.intValue("whole").has_value());
    EXPECT_EQ(store.stringValue("s"), "x");
    EXPECT_EQ(store.dataValue("bytes"), (Bytes{0, 1, 2}));
    // An integer beyond the signed 64-bit range is not a wrapped negative number.
    EXPECT_FALSE(store.intValue("huge").has_value());
    EXPECT_EQ(store.doubleValue("huge"), 18446744073709551615.0);
    EXPECT_FALSE(store.value("list").has_value());
    EXPECT_FALSE(store.value("bad data").has_value());
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::vector<std::pair<std::string, std::string>> vectors{
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
        {std::string("\0\0", 2), "AAA="},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(encoded);
        EXPECT_EQ(base64Encode(toBytes(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), toBytes(plain));
    }
}

TEST(Base64, RejectsMalformedText) {
    for (const char* bad :
         {"Zg=", "Zg", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v\n", "Zm 9", "Zm9-", "=Zm9"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64Decode(bad).has_value());
    }
}

} // namespace
} // namespace qc
