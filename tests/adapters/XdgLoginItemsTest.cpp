/*
 * Checks start at sign-in through an autostart entry on a real temporary folder, then the settings
 * page that shows this folder. Registering writes the entry, the status is worked out by reading
 * it back, and unregistering deletes it. Most tests therefore write an entry by hand or register
 * one, then ask for the status, which depends on the entry's switches, on the program its Exec
 * line names and on whether that program exists. Failures come back as an optional text, empty on
 * success.
 */
#include "DefaultsFiles.h"

#include "adapters/posix/XdgLoginItems.h"
#include "adapters/posix/XdgSystemSettings.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qc {
namespace {

// Replaces whatever the file held, so a loop can reuse one path. The stream closes on return, so
// the text can be read straight after.
void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// A program that leaves a mark when it runs.
fs::path makeMarkingProgram(const fs::path& folder, const fs::path& mark) {
    fs::create_directories(folder);
    const fs::path program = folder / "quietcurtain";
    // The mark's path stands in single quotes for the shell, so it may hold spaces but no single
    // quote.
    writeFile(program, "#!/bin/sh\necho started > '" + mark.string() + "'\n");
    // Without the execute permission a launcher could not start the script.
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

TEST(XdgLoginItems, RegisteringWritesAnAutostartEntryThatUnregisteringRemoves) {
    TempFolder home;
    // Neither config nor autostart exists yet, so registering has to create both.
    const fs::path folder = home.path() / "config" / "autostart";
    // The space in the folder's name makes the quotes around the Exec value necessary.
    const fs::path program = makeMarkingProgram(home.path() / "Quiet Curtain" / "bin", home.path() / "mark");
    XdgLoginItems items(folder.string(), program.string());
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);

    EXPECT_EQ(items.registerItem(), std::nullopt);
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    const std::string entry = readText(folder / "quietcurtain.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=Quietcurtain\n"), std::string::npos)
        << entry;
    // The line breaks on both sides pin the whole line: nothing may stand before the key or after
    // the closing quote.
    EXPECT_NE(entry.find("\nExec=\"" + program.string() + "\"\n"), std::string::npos) << entry;
    // Only this entry is in the folder: the temporary file it was written through is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    EXPECT_EQ(items.registerItem(), std::nullopt) << "again: the same entry";
    EXPECT_EQ(items.unregisterItem(), std::nullopt);
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(fs::exists(folder / "quietcurtain.desktop"));
    EXPECT_EQ(items.unregisterItem(), std::nullopt) << "nothing left to remove is no failure";
}

TEST(XdgLoginItems, AnEntryTheDesktopSwitchedOffIsNotEnabled) {
    TempFolder home;
    const fs::path program = makeMarkingProgram(home.path() / "bin", home.path() / "mark");
    XdgLoginItems items(home.path().string(), program.string());
    // The Exec line is right in every variant, so the added line alone decides the status.
    const std::string exec = "Exec=" + program.string() + "\n";
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false", "Hidden = true"}) {
        SCOPED_TRACE(line);
        writeFile(home.path() / "quietcurtain.desktop",
                  "[Desktop Entry]\nType=Application\n" + exec + line + "\n");
        EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    }
    // The same keys in another group say nothing about the entry.
    writeFile(home.path() / "quietcurtain.desktop",
              "[Desktop Entry]\nType=Application\n" + exec + "[Desktop Action Other]\nHidden=true\n");
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
}

TEST(XdgLoginItems, FailuresAreReportedAndChangeNothing) {
    TempFolder home;
    // An empty program path means the program's place is not known: there is nothing to register,
    // and the status is notFound, not notRegistered.
    XdgLoginItems unknown(home.path().string(), "");
    EXPECT_EQ(unknown.status(), LoginItemStatus::notFound);
    EXPECT_TRUE(unknown.registerItem().has_value());

    // A control character, a field code, and a name that is not UTF-8 (which a launcher refuses).
    for (const char* path : {"/opt/quiet\ncurtain", "/opt/100%/quietcurtain", "/opt/caf\xE9/quietcurtain",
                             "/opt/\xED\xA0\x80/quietcurtain", "/opt/\xC0\xAF/quietcurtain"}) {
        SCOPED_TRACE(path);
        XdgLoginItems unnameable(home.path().string(), path);
        // The last three paths break UTF-8 in different ways: a lead byte with nothing after it,
        // an encoded surrogate and an overlong slash. Each has to be refused without leaving a
        // file behind.
        EXPECT_FALSE(XdgLoginItems::execValue(path).has_value());
        EXPECT_TRUE(unnameable.registerItem().has_value());
        EXPECT_FALSE(fs::exists(home.path() / "quietcurtain.desktop"));
    }

    if (::geteuid() == 0) GTEST_SKIP() << "root writes in a folder whatever its permission bits";
    // The folder can still be listed and entered, but no file can be created in it, so the write
    // itself fails.
    fs::permissions(home.path(), fs::perms::owner_read | fs::perms::owner_exec);
    XdgLoginItems blocked(home.path().string(), "/usr/bin/quietcurtain");
    const auto failure = blocked.registerItem();
    ASSERT_TRUE(failure.has_value());
    // The text has to name the folder, so that the user can tell where the write failed.
    EXPECT_NE(failure->find(home.path().string()), std::string::npos) << *failure;
    EXPECT_EQ(blocked.status(), LoginItemStatus::notRegistered);
}

// Enabled means the desktop will start this program at sign-in: an entry that starts another program,
// or ours when it is gone, is not reported as enabled.
TEST(XdgLoginItems, TheStateSaysWhetherTheEntryStartsThisProgram) {
    TempFolder home;
    const fs::path program = makeMarkingProgram(home.path() / "my apps", home.path() / "mark");
    const fs::path entry = home.path() / "autostart" / "quietcurtain.desktop";
    fs::create_directories(entry.parent_path());
    struct Case {
        const char* name;
        std::string exec;
        LoginItemStatus status;
    };
    // The first word of Exec, once unquoted, is what counts: an argument after it changes nothing,
    // while a path cut at a space or an unclosed quote names no program of ours.
    const std::vector<Case> cases{
        {"as this program writes it", *XdgLoginItems::execValue(program.string()), LoginItemStatus::enabled},
        {"with an argument", "\"" + program.string() + "\" --hidden", LoginItemStatus::enabled},
        // \s is a space in any value, and an unquoted space ends the program's name.
        {"a space left unquoted", (home.path() / "my\\sapps" / "quietcurtain").string(),
         LoginItemStatus::notRegistered},
        {"another program", "/bin/sh", LoginItemStatus::notRegistered},
        {"a program that is not there", "/opt/gone/quietcurtain", LoginItemStatus::notRegistered},
        {"a quote that never closes", "\"" + program.string(), LoginItemStatus::notRegistered},
        {"nothing", "", LoginItemStatus::notRegistered},
    };
    XdgLoginItems items(entry.parent_path().string(), program.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(entry, "[Desktop Entry]\nType=Application\nExec=" + c.exec + "\n");
        EXPECT_EQ(items.status(), c.status);
    }

    ASSERT_EQ(items.registerItem(), std::nullopt);
    // The entry still names this program, so the answer is notFound. In the table a missing
    // program gave notRegistered, because it was another one while ours was in place.
    fs::remove(program);
    EXPECT_EQ(items.status(), LoginItemStatus::notFound) << "the program the entry starts is gone";
}

// A dotfiles manager links the entry into the folder: registering writes the file the link names.
TEST(XdgLoginItems, ALinkedEntryStaysALink) {
    TempFolder home;
    const fs::path program = makeMarkingProgram(home.path() / "bin", home.path() / "mark");
    const fs::path kept = home.path() / "dotfiles" / "quietcurtain.desktop";
    fs::create_directories(kept.parent_path());
    // Wrong in two ways, another program and Hidden, so registering has to replace the whole text
    // to reach enabled.
    writeFile(kept, "[Desktop Entry]\nType=Application\nExec=/bin/sh\nHidden=true\n");
    const fs::path folder = home.path() / "autostart";
    fs::create_directories(folder);
    // A relative target is resolved from the link's own folder: autostart/../dotfiles leads to the
    // kept file.
    fs::create_symlink("../dotfiles/quietcurtain.desktop", folder / "quietcurtain.desktop");

    XdgLoginItems items(folder.string(), program.string());
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    ASSERT_EQ(items.registerItem(), std::nullopt);
    // Renaming a new file over the link would have left a plain file here and the kept one
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(folder / "quietcurtain.desktop"));
    EXPECT_NE(readText(kept).find("Exec=\"" + program.string() + "\""), std::string::npos) << readText(kept);
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    // One name in each folder shows that no temporary file stayed behind, on either side of the
    // link.
    EXPECT_EQ(entries(folder), std::vector<std::string>{"quietcurtain.desktop"});
    EXPECT_EQ(entries(kept.parent_path()), std::vector<std::string>{"quietcurtain.desktop"});
}

// The entry as a desktop's own launcher reads it: the Exec line starts this very program, wherever it
// lies, however its path is spelt.
TEST(XdgLoginItems, TheDesktopsLauncherStartsTheProgramTheEntryNames) {
    const char* launcher = "/usr/bin/gio";
    if (::access(launcher, X_OK) != 0) GTEST_SKIP() << "no desktop launcher (gio) on this machine";
    TempFolder home;
    const fs::path mark = home.path() / "started";
    // The folder's name gathers the characters that need care inside a quoted Exec value: space,
    // dollar, double quote, backtick and backslash. The mark lies outside it, so the script's own
    // quoting stays simple.
    const fs::path program = makeMarkingProgram(home.path() / "Apps $HOME \"quoted\" `x` back\\slash", mark);
    XdgLoginItems items((home.path() / "autostart").string(), program.string());
    ASSERT_EQ(items.registerItem(), std::nullopt);

    // The launcher starts the program without waiting for it: the mark is a pipe that the test reads as
    // soon as the program writes to it.
    ASSERT_EQ(::mkfifo(mark.c_str(), 0600), 0);
    // Opened before the launch, because the script's redirection blocks until the pipe has a
    // reader. O_NONBLOCK lets this open return although there is no writer yet.
    const int fd = ::open(mark.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const std::string command = std::string(launcher) + " launch '" + items.entryPath() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readText(items.entryPath());
    pollfd ready{fd, POLLIN, 0};
    std::string written;
    // Waits five seconds at most. On a timeout the text stays empty, so the test fails at the
    // comparison and does not hang.
    if (::poll(&ready, 1, 5000) == 1) {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) written.assign(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    EXPECT_EQ(written, "started\n");
}

TEST(XdgSystemSettings, OnlyTheLoginItemsHaveAPageHere) {
    SimPlatform sim;
    XdgSystemSettings settings(sim.workspace, "/home/user name/.config/autostart");
    settings.open(SettingsPane::loginItems);
    EXPECT_TRUE(sim.workspace.openedURLs.empty()) << "a folder that does not exist opens nothing";

    sim.workspace.files.insert("/home/user name/.config/autostart");
    // Four panes are asked for and one address is expected, so the other three open nothing even
    // now that the folder exists.
    for (SettingsPane pane : {SettingsPane::accessibility, SettingsPane::calendars, SettingsPane::focus,
                              SettingsPane::loginItems})
        settings.open(pane);
    EXPECT_EQ(sim.workspace.openedURLs,
              std::vector<std::string>{"file:///home/user%20name/.config/autostart"});
    // Slashes stay, a space becomes %20 and a percent sign %25. U+00E9 is two bytes in UTF-8, so
    // it becomes two escapes, %C3%A9.
    EXPECT_EQ(XdgSystemSettings::fileAddress("/a/b c/%d/\u00E9"), "file:///a/b%20c/%25d/%C3%A9");
}

} // namespace
} // namespace qc
