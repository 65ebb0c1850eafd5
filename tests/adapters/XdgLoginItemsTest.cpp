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

void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// A program that leaves a mark when it runs.
fs::path makeMarkingProgram(const fs::path& folder, const fs::path& mark) {
    fs::create_directories(folder);
    const fs::path program = folder / "quietcurtain";
    writeFile(program, "#!/bin/sh\necho started > '" + mark.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

TEST(XdgLoginItems, RegisteringWritesAnAutostartEntryThatUnregisteringRemoves) {
    TempFolder home;
    const fs::path folder = home.path() / "config" / "autostart";
    XdgLoginItems items(folder.string(), "/opt/Quiet Curtain/bin/quietcurtain");
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);

    EXPECT_EQ(items.registerItem(), std::nullopt);
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    const std::string entry = readText(folder / "quietcurtain.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=Quietcurtain\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nExec=\"/opt/Quiet Curtain/bin/quietcurtain\"\n"), std::string::npos) << entry;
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
    XdgLoginItems items(home.path().string(), "/usr/bin/quietcurtain");
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false", "Hidden = true"}) {
        SCOPED_TRACE(line);
        writeFile(home.path() / "quietcurtain.desktop",
                  std::string("[Desktop Entry]\nType=Application\nExec=x\n") + line + "\n");
        EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    }
    // The same keys in another group say nothing about the entry.
    writeFile(home.path() / "quietcurtain.desktop",
              "[Desktop Entry]\nType=Application\nExec=x\n[Desktop Action Other]\nHidden=true\n");
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
}

TEST(XdgLoginItems, FailuresAreReportedAndChangeNothing) {
    TempFolder home;
    XdgLoginItems unknown(home.path().string(), "");
    EXPECT_EQ(unknown.status(), LoginItemStatus::notFound);
    EXPECT_TRUE(unknown.registerItem().has_value());

    for (const char* path : {"/opt/quiet\ncurtain", "/opt/100%/quietcurtain"}) {
        SCOPED_TRACE(path);
        XdgLoginItems unnameable(home.path().string(), path);
        EXPECT_FALSE(XdgLoginItems::execValue(path).has_value());
        EXPECT_TRUE(unnameable.registerItem().has_value());
        EXPECT_FALSE(fs::exists(home.path() / "quietcurtain.desktop"));
    }

    if (::geteuid() == 0) GTEST_SKIP() << "root writes in a folder whatever its permission bits";
    fs::permissions(home.path(), fs::perms::owner_read | fs::perms::owner_exec);
    XdgLoginItems blocked(home.path().string(), "/usr/bin/quietcurtain");
    const auto failure = blocked.registerItem();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(home.path().string()), std::string::npos) << *failure;
    EXPECT_EQ(blocked.status(), LoginItemStatus::notRegistered);
}

// The entry as a desktop's own launcher reads it: the Exec line starts this very program, wherever it
// lies, however its path is spelt.
TEST(XdgLoginItems, TheDesktopsLauncherStartsTheProgramTheEntryNames) {
    const char* launcher = "/usr/bin/gio";
    if (::access(launcher, X_OK) != 0) GTEST_SKIP() << "no desktop launcher (gio) on this machine";
    TempFolder home;
    const fs::path mark = home.path() / "started";
    const fs::path program = makeMarkingProgram(home.path() / "Apps $HOME \"quoted\" `x` back\\slash", mark);
    XdgLoginItems items((home.path() / "autostart").string(), program.string());
    ASSERT_EQ(items.registerItem(), std::nullopt);

    // The launcher starts the program without waiting for it: the mark is a pipe that the test reads as
    // soon as the program writes to it.
    ASSERT_EQ(::mkfifo(mark.c_str(), 0600), 0);
    const int fd = ::open(mark.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const std::string command = std::string(launcher) + " launch '" + items.entryPath() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readText(items.entryPath());
    pollfd ready{fd, POLLIN, 0};
    std::string written;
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
    for (SettingsPane pane : {SettingsPane::accessibility, SettingsPane::calendars, SettingsPane::focus,
                              SettingsPane::loginItems})
        settings.open(pane);
    EXPECT_EQ(sim.workspace.openedURLs,
              std::vector<std::string>{"file:///home/user%20name/.config/autostart"});
    EXPECT_EQ(XdgSystemSettings::fileAddress("/a/b c/%d/\u00E9"), "file:///a/b%20c/%25d/%C3%A9");
}

} // namespace
} // namespace qc
