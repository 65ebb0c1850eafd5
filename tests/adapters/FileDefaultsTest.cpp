/*
 * Checks a key-value store backed by one JSON file, and the base64 coding of bytes that goes with
 * it. A typical test changes values through one store, ends it or flushes it, and opens a second
 * store on the same path, so that what the second returns can only have come from the disk. The
 * order matters because a change shows in the store's own reads at once but may reach the file
 * later. Other tests put text into the file first, or compare the raw text afterwards, to pin down
 * the format itself. The fixture shares only the folder and the path; each test makes its own
 * stores.
 */
#include "DefaultsFiles.h"
#include "support/ScopedVariable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace qc {
namespace {

// Each test gets its own directory, removed afterwards; the store lives one level down so that its
// directory has to be created on the first write.
class FileDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters inside the string itself, which is why the pattern
        // has to be a modifiable string and holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "qc-defaults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Assigned only once the folder exists. If mkdtemp fails, the assertion leaves SetUp, dir
        // stays empty and TearDown has nothing to delete.
        dir = pattern;
        path = (dir / "quietcurtain" / "defaults.json").string();
    }
    // Runs after the test body has returned, so the stores local to it have already done their
    // last write and cannot put files back into a deleted folder.
    void TearDown() override { fs::remove_all(dir); }

    // Truncates and rewrites the file in place, without a temporary file or the lock. The unnamed
    // stream closes at the end of its statement, so the text is complete before the next line
    // opens a store.
    void writeFile(const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Returns the raw bytes with no JSON handling. A file that cannot be opened gives empty text,
    // not a failure.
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
    // 1 << 20 is 1,048,576 bytes. The fixed seed gives the same bytes on every run, so a failure
    // can be repeated.
    Bytes megabyte(1 << 20);
    std::mt19937 random(7);
    for (auto& b : megabyte)
        b = static_cast<std::uint8_t>(random());
    // A megabyte of JSON text, as the stored lists are: kept in the file as JSON, read back as data.
    std::string list = "[";
    while (list.size() < (1u << 20))
        list += R"({"bundleId":"com.example.app","name":"Example \u00e9 \"quoted\"","isEnabled":true},)";
    // The last append left a trailing comma, which JSON does not allow; the closing bracket takes
    // its place.
    list.back() = ']';
    struct Case {
        const char* key;
        DefaultsValue value;
    };
    // NaN is left out because it never equals itself, so the comparison below would fail even for
    // a correct round trip.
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
        {"huge double", 1.7976931348623157e308},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"minus infinity", -std::numeric_limits<double>::infinity()},
        {"text", std::string("\u2318\u21E7P")},
        {"text with quotes and line feeds", std::string("a\"b\\c\nd")},
        {"empty text", std::string()},
        {"text that looks like base64", std::string("AAEC")},
        {"data", Bytes{0, 1, 2, 0xff}},
        {"empty data", Bytes{}},
        {"every byte", allBytes},
        {"a megabyte of data", megabyte},
        {"a megabyte of JSON text as data", toBytes(list)},
        {"JSON text with space around it as data", toBytes(" [1, 2] ")},
        {"a JSON string as data", toBytes("\"text\"")},
    };
    {
        // The inner scope ends this store before the next one opens, and ending it writes whatever
        // is still pending.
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
        // Tells a lost type apart from a lost value: 3.0 written as a plain 3 would come back as
        // an integer and fail here.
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
        // Only the last change of a key counts: "a" goes from an integer to text and "b" from true
        // to absent. The result must be the same whether or not the values in between ever reached
        // the disk.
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
    // Without the flush the folder could be listed before the first write, or in the middle of it
    // while a temporary file is still there.
    ASSERT_TRUE(store.flush(kFlushWait));
    EXPECT_TRUE(fs::exists(path));
    // Only the store and the lock that writers take across read, merge and write.
    EXPECT_EQ(entries(fs::path(path).parent_path()),
              (std::vector<std::string>{"defaults.json", "defaults.json.lock"}));
}

TEST_F(FileDefaultsTest, NonFiniteDoublesSurviveARestartAndTheFileStaysJson) {
    {
        FileDefaults store(path);
        store.set("nan", std::numeric_limits<double>::quiet_NaN());
        store.set("inf", std::numeric_limits<double>::infinity());
        store.set("kept", std::int64_t{7});
        EXPECT_TRUE(std::isinf(*store.doubleValue("inf")));
    }
    // JSON has no number for NaN or infinity, and a bare one would make the whole document
    // unparsable, taking "kept" with it. With exceptions turned off, a failed parse yields a value
    // that is not an object.
    EXPECT_TRUE(nlohmann::json::parse(readFile(path), nullptr, false).is_object());
    FileDefaults reopened(path);
    EXPECT_EQ(reopened.intValue("kept"), 7);
    EXPECT_EQ(reopened.doubleValue("inf"), std::numeric_limits<double>::infinity());
    ASSERT_TRUE(reopened.doubleValue("nan").has_value());
    EXPECT_TRUE(std::isnan(*reopened.doubleValue("nan")));
    EXPECT_FALSE(reopened.intValue("nan").has_value());
    EXPECT_FALSE(fs::exists(path + ".unreadable"));
}

TEST_F(FileDefaultsTest, InvalidUtf8TextIsWrittenReplacedNeverRaw) {
    {
        FileDefaults store(path);
        store.set("name", std::string("Zoom\xff"));
    }
    FileDefaults reopened(path);
    // The byte 0xFF cannot occur in UTF-8. It comes back as U+FFFD, which is the three bytes EF BF
    // BD, so five bytes go in and seven come out.
    EXPECT_EQ(reopened.stringValue("name"), "Zoom\xEF\xBF\xBD");
}

TEST_F(FileDefaultsTest, UnreadableFileIsMovedAsideAtQuitNotOverwritten) {
    const std::vector<std::pair<const char*, std::string>> cases{
        {"not JSON", "{\"a\": tru"},
        {"JSON but not an object", "[1, 2]"},
        {"empty file", ""},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Clears what the previous case moved aside, so that the check after the quit cannot pass
        // on an old file. In the first case there is nothing to remove, which is not an error.
        fs::remove(path + ".unreadable");
        // The file has to look finished: a broken file that seems to be still under way is waited
        // for longer.
        writeAtRest(path, text);
        Messages messages;
        {
            FileDefaults store(path, messages.options());
            EXPECT_FALSE(store.value("a").has_value());
            store.set("fresh", true);
            EXPECT_FALSE(store.flush(kFlushWait)) << "nothing is written over it while the program runs";
            EXPECT_EQ(readFile(path), text);
            // The quit is the step that moves the broken text aside and then writes the pending
            // change to the original path.
            ASSERT_TRUE(store.flushAtQuit(kFlushWait));
        }
        EXPECT_EQ(readFile(path + ".unreadable"), text);
        // Taken after the store has ended, so a message from its destructor would count against
        // the single one expected.
        auto lines = messages.take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], ::testing::HasSubstr(path + ".unreadable"));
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
    // AAEC stands for the six-bit values 0, 0, 4 and 2, which join to the bytes 0, 1 and 2.
    EXPECT_EQ(store.dataValue("bytes"), (Bytes{0, 1, 2}));
    // An integer beyond the signed 64-bit range is not a wrapped negative number.
    EXPECT_FALSE(store.intValue("huge").has_value());
    // 2^64 - 1 has no exact double. The stored number and the literal both round to 2^64, so they
    // compare equal.
    EXPECT_EQ(store.doubleValue("huge"), 18446744073709551615.0);
    // An array matches no value type, and "!!" is not base64. Both keys read as absent, while the
    // rest of the file stays usable.
    EXPECT_FALSE(store.value("list").has_value());
    EXPECT_FALSE(store.value("bad data").has_value());
}

TEST_F(FileDefaultsTest, DataThatIsJsonTextIsStoredAsJsonAndStillReadsAsData) {
    const std::string list = R"([{"bundleId":"com.example.a","name":"A"}])";
    // How data was stored before: base64, and pretty-printed over several lines.
    writeFile("{\n  \"old\": {\n    \"data\": \"AAEC\"\n  }\n}\n");
    {
        FileDefaults store(path);
        store.set("list", toBytes(list));
        ASSERT_TRUE(store.flush(kFlushWait));
    }
    // Compares the exact text: the list stands in the file as plain JSON, neither quoted nor
    // base64. The space after the colon is part of the expected format.
    EXPECT_THAT(readFile(path), ::testing::HasSubstr(R"({"data": )" + list + "}"));
    FileDefaults reopened(path);
    EXPECT_EQ(reopened.dataValue("list"), toBytes(list));
    EXPECT_FALSE(reopened.stringValue("list").has_value());
    EXPECT_EQ(reopened.dataValue("old"), (Bytes{0, 1, 2}));
}

// Another tool's keys and values of shapes this program never writes go back to the file exactly as
// they were, also when they sit beside keys this program changes.
TEST_F(FileDefaultsTest, ValuesWeDoNotWriteAreKeptByteForByte) {
    const std::vector<std::string> foreign{
        R"("other.null": null)",
        R"("other.list": [1, 2,   3])",
        R"("other.object": {"nested": {"deep": [true, {}]}})",
        R"("other.bad data": {"data": "!!"})",
        R"("other.exponent": 1E+2)",
        R"("other.escaped": "caf\u00e9")",
        R"("other.\u0041": "escaped key")",
        R"("mine": 1)",
    };
    std::string text = "{";
    for (const auto& member : foreign)
        text += member + ",\n";
    // Every member before this one ends in a comma, so the last must come without one for the
    // document to parse.
    text += R"("gone": true})";
    writeFile(text);
    {
        FileDefaults store(path);
        EXPECT_FALSE(store.value("other.list").has_value());
        // Reading 1E+2 as 100 must not change its spelling in the file, which is checked further
        // down.
        EXPECT_EQ(store.doubleValue("other.exponent"), 100.0);
        EXPECT_EQ(store.stringValue("other.A"), "escaped key");
        // These changes force the file to be rewritten. Without them the foreign members would
        // survive simply because nothing was written.
        store.set("mine", std::int64_t{2});
        store.set("new", std::string("x"));
        store.remove("gone");
    }
    const std::string written = readFile(path);
    for (const auto& member : foreign) {
        SCOPED_TRACE(member);
        // rfind from position 0 tests for a prefix. This member was changed from 1 to 2, so its
        // old text is not expected.
        if (member.rfind(R"("mine")", 0) == 0) continue;
        EXPECT_THAT(written, ::testing::HasSubstr(member));
    }
    FileDefaults reopened(path);
    EXPECT_EQ(reopened.intValue("mine"), 2);
    EXPECT_EQ(reopened.stringValue("new"), "x");
    EXPECT_FALSE(reopened.value("gone").has_value());
}

TEST_F(FileDefaultsTest, AChangeIsReadAtOnceAndReachesTheDiskOnFlushOrQuit) {
    FileDefaultsOptions patient;
    patient.coalesce = std::chrono::hours(1); // nothing is written unless asked
    {
        FileDefaults store(path, patient);
        store.set("a", std::int64_t{1});
        EXPECT_EQ(store.intValue("a"), 1);
        EXPECT_FALSE(fs::exists(path));
        ASSERT_TRUE(store.flush(kFlushWait));
        // The temporary store has only the file to read from, so the 1 proves that the flush wrote
        // it.
        EXPECT_EQ(FileDefaults(path).intValue("a"), 1);
        store.set("b", std::int64_t{2});
        store.remove("a");
        EXPECT_FALSE(store.value("a").has_value());
        EXPECT_TRUE(store.flush(kFlushWait)) << "nothing pending after a flush";
        store.set("c", std::int64_t{3});
    }
    FileDefaults reopened(path);
    EXPECT_FALSE(reopened.value("a").has_value());
    EXPECT_EQ(reopened.intValue("b"), 2);
    EXPECT_EQ(reopened.intValue("c"), 3) << "quitting writes what is pending";
}

TEST_F(FileDefaultsTest, TwoStoresOnOneFileSeeEachOtherAndLoseNothing) {
    FileDefaults first(path, quiet());
    FileDefaults second(path, quiet());
    first.set("a", std::int64_t{1});
    ASSERT_TRUE(first.flush(kFlushWait));
    EXPECT_FALSE(second.value("a").has_value()) << "a read never looks at the disk";
    second.refresh(); // the owner's next turn
    EXPECT_EQ(second.intValue("a"), 1);

    // Both change the file before either has seen the other's change.
    second.set("b", std::int64_t{2});
    first.set("c", std::int64_t{3});
    // The second store writes first, leaving a and b in the file. The first then merges its c into
    // that, and so learns of b without a refresh, while the second still has to refresh to see c.
    ASSERT_TRUE(second.flush(kFlushWait));
    ASSERT_TRUE(first.flush(kFlushWait));
    EXPECT_EQ(first.intValue("b"), 2) << "a write takes in what the file holds";
    second.refresh();
    EXPECT_EQ(second.intValue("c"), 3);

    // The first store wrote "a" itself and still holds it. It must take the key's absence from the
    // file as a removal and not bring the key back.
    second.remove("a");
    ASSERT_TRUE(second.flush(kFlushWait));
    first.refresh();
    EXPECT_FALSE(first.value("a").has_value());

    FileDefaults reopened(path);
    EXPECT_FALSE(reopened.value("a").has_value());
    EXPECT_EQ(reopened.intValue("b"), 2);
    EXPECT_EQ(reopened.intValue("c"), 3);
}

TEST_F(FileDefaultsTest, AnEditByHandIsReadAndKeptByTheNextWrite) {
    FileDefaults store(path);
    store.set("mine", std::int64_t{1});
    ASSERT_TRUE(store.flush(kFlushWait));
    // An editor that writes the file in place, as many do; the owner's next turn takes it in.
    writeFile(R"({"mine": 1, "edited": "by hand"})");
    store.refresh();
    EXPECT_EQ(store.stringValue("edited"), "by hand");
    // Only "mine" changes here, so the write has to carry along a key that this store never set.
    store.set("mine", std::int64_t{2});
    ASSERT_TRUE(store.flush(kFlushWait));
    FileDefaults reopened(path);
    EXPECT_EQ(reopened.stringValue("edited"), "by hand");
    EXPECT_EQ(reopened.intValue("mine"), 2);
}

// A start from a terminal and one at sign-in use the same file: a relative XDG_CONFIG_HOME names no
// folder and is passed over, as the XDG rules ask.
TEST(FileDefaultsPath, FollowsXdgConfigHomeOnlyWhenItIsAbsolute) {
    struct Case {
        const char* name;
        const char* configHome;
        std::string path;
    };
    const std::vector<Case> cases{
        {"absolute", "/srv/config", "/srv/config/quietcurtain/defaults.json"},
        {"relative", "config", "/home/ann/.config/quietcurtain/defaults.json"},
        {"dot", ".", "/home/ann/.config/quietcurtain/defaults.json"},
        {"empty", "", "/home/ann/.config/quietcurtain/defaults.json"},
        {"unset", nullptr, "/home/ann/.config/quietcurtain/defaults.json"},
    };
    // Fixes the fallback paths expected above, whoever runs the test.
    ScopedVariable home("HOME", "/home/ann");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null value stands for the unset case, which is distinct from the empty one though both
        // lead to the same path.
        ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(FileDefaults::defaultPath(), c.path);
    }
}

// The prefixes of "foobar" cover all three group lengths: one leftover byte gives two padding
// signs, two give one, and none gives no padding. FF FE FD splits into 63, 63, 59 and 61, which
// reaches the end of the alphabet. The zero bytes need an explicit length, since a plain literal
// would end at the first.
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
        // An empty text must decode to empty bytes, which is not the same as the absent result for
        // malformed text.
        EXPECT_EQ(base64Decode(encoded), toBytes(plain));
    }
}

// Covers lengths that are not a multiple of four, padding at the front, in the middle or in
// excess, and characters outside the standard alphabet such as a space, a line feed or the hyphen
// of the URL variant. "Z===" fails because one character carries six bits, less than a byte.
TEST(Base64, RejectsMalformedText) {
    for (const char* bad :
         {"Zg=", "Zg", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v\n", "Zm 9", "Zm9-", "=Zm9"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64Decode(bad).has_value());
    }
}

} // namespace
} // namespace qc
