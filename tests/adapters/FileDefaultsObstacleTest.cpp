/*
 * Puts something unreadable where the settings file belongs, and checks that FileDefaults starts
 * anyway, holds changes in memory, reports one line and writes once the way is free. Each row of
 * kObstacles brings its own way to make and clear the obstacle, and one parameterized test runs
 * them all. It calls describe() before the store opens and again after a failed flush to show that
 * nothing was touched. A last test covers a link to an ordinary file, which is no obstacle: writes
 * go through it.
 */
#include "DefaultsFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace qc {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What stands at a path, in enough detail to tell whether anything touched it.
std::string describe(const fs::path& p) {
    // Looks at the path itself, not through a link: following the link to /dev/zero would describe
    // the device instead.
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "nothing";
    std::string mode = std::to_string(st.st_mode) + " ";
    if (S_ISLNK(st.st_mode)) return mode + "link to " + fs::read_symlink(p).string();
    if (S_ISDIR(st.st_mode)) {
        std::string out = mode + "folder:";
        for (const auto& name : entries(p))
            out += " " + name + "=" + describe(p / name);
        return out;
    }
    // Only regular files under 1 MiB are compared by content. The 65 MiB file and the FIFO go by
    // size and time below; reading a FIFO that has no writer would block.
    if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) {
        // Read as root could; the bits are put back as they were.
        fs::permissions(p, fs::perms::owner_read, fs::perm_options::add);
        // Must come between the two permission changes, or a file without read permission would
        // read as empty. The mode in the result was taken before them.
        std::string text = readText(p);
        ::chmod(p.c_str(), st.st_mode & 07777);
        return mode + "file: " + text;
    }
    return mode + "size " + std::to_string(st.st_size) + " modified " + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
}

struct Obstacle {
    const char* name;
    // Runs before the store is opened and may assume that nothing stands at the path yet.
    std::function<void(const fs::path& file)> make;
    const char* reason; // in the message
    // Frees the way for the write: by removing the thing or, for the file without permission, by
    // giving the bits back and leaving its content.
    std::function<void(const fs::path& file)> clear;
    bool stopsOnlyNonRoot = false; // permission bits do not stop root from reading
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// parameter.
void PrintTo(const Obstacle& o, std::ostream* os) {
    *os << o.name;
}

// Removes a folder with its content, and of a link only the link, never its target.
void removeIt(const fs::path& file) {
    fs::remove_all(file);
}

const Obstacle kObstacles[] = {
    {"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "FIFO", removeIt},
    {"Folder", [](const fs::path& f) { writeText(f / "inside.txt", "keep me"); }, "folder", removeIt},
    {"LinkToAnEndlessDevice", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "device",
     removeIt},
    {"FileLargerThan64MB",
     [](const fs::path& f) {
         // Starts as valid JSON and is grown with zero bytes to 65 * 1048576 = 68157440 bytes, so
         // that size is the reason reported.
         writeText(f, "{}");
         fs::resize_file(f, 65u << 20);
     },
     "larger than 64 MB", removeIt},
    {"FileWithoutReadPermission",
     [](const fs::path& f) {
         // The content is valid on purpose: a store that got past the permissions would find k,
         // and the check for a missing k would fail.
         writeText(f, R"({"k": 5})");
         fs::permissions(f, fs::perms::none);
     },
     "Permission denied",
     [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write); }, true},
};

class FileDefaultsObstacleTest : public ::testing::TestWithParam<Obstacle> {};

// Whatever stands in the file's place, the store starts at once on defaults, says so once, keeps changes
// in memory and leaves the thing alone; once it is gone, the changes are written.
TEST_P(FileDefaultsObstacleTest, StartsOnDefaultsSaysWhyAndLeavesItAlone) {
    const Obstacle& o = GetParam();
    if (o.stopsOnlyNonRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its permission bits";
    TempFolder folder;
    const fs::path file = folder.path() / "defaults.json";
    o.make(file);
    const std::string before = describe(file);
    Messages messages;
    {
        // The inner scope ends this store before the file is opened again below.
        FileDefaults store(file.string(), messages.options());
        EXPECT_FALSE(store.value("k").has_value());
        store.set("mine", std::string("private words"));
        EXPECT_EQ(store.stringValue("mine"), "private words");
        EXPECT_FALSE(store.flush(kFlushWait));
        EXPECT_FALSE(store.lastWriteSucceeded());
        EXPECT_EQ(describe(file), before);
        // The failed write must not leave a temporary or lock file beside the obstacle either.
        EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"defaults.json"});

        // Covers opening, reading, setting and flushing together. The line names the path and the
        // reason but must not carry a stored value.
        auto lines = messages.take();
        ASSERT_EQ(lines.size(), 1u) << "said once, not at every read or write";
        EXPECT_THAT(lines[0], HasSubstr(file.string()));
        EXPECT_THAT(lines[0], HasSubstr(o.reason));
        EXPECT_THAT(lines[0], HasSubstr("could not be read"));
        EXPECT_THAT(lines[0], Not(HasSubstr("private words")));
        EXPECT_EQ(lines[0].find('\n'), std::string::npos);
        EXPECT_EQ(store.problem(), lines[0]);

        // No new change is made after this: flush has to retry the one still waiting and then
        // clear the problem.
        o.clear(file);
        EXPECT_TRUE(store.flush(kFlushWait));
        EXPECT_EQ(store.problem(), "");
    }
    // A fresh store has only the file to read from, so the value really reached the disk.
    EXPECT_EQ(FileDefaults(file.string()).stringValue("mine"), "private words");
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(InTheFilesPlace, FileDefaultsObstacleTest, ::testing::ValuesIn(kObstacles),
                         [](const auto& param) { return std::string(param.param.name); });

// A dotfiles manager links the file into place: the link stays, the content changes behind it.
TEST(FileDefaultsLink, AWriteGoesToTheLinkedFileAndTheLinkStays) {
    TempFolder folder;
    const fs::path real = folder.path() / "dotfiles" / "defaults.json";
    const fs::path link = folder.path() / "quietcurtain" / "defaults.json";
    writeText(real, R"({"theirs": 1})");
    fs::create_directories(link.parent_path());
    // The target is relative to the link's own folder, so the store has to resolve it from there
    // and not from the working directory.
    fs::create_symlink("../dotfiles/defaults.json", link);
    {
        FileDefaults store(link.string());
        EXPECT_EQ(store.intValue("theirs"), 1);
        store.set("mine", std::int64_t{2});
        ASSERT_TRUE(store.flush(kFlushWait));
    }
    EXPECT_TRUE(fs::is_symlink(link));
    // Replacing the path by a rename would have left a regular file here; the link must survive
    // with its relative target unchanged.
    EXPECT_EQ(fs::read_symlink(link), "../dotfiles/defaults.json");
    EXPECT_EQ(entries(link.parent_path()), std::vector<std::string>{"defaults.json"});
    // Opened by its real path, the file shows both members: the write kept what was there and
    // added the new key.
    FileDefaults real_(real.string());
    EXPECT_EQ(real_.intValue("theirs"), 1);
    EXPECT_EQ(real_.intValue("mine"), 2);
}

} // namespace
} // namespace qc
