/*
 * Checks how a desktop entry becomes a chosen application: the list of application folders decides
 * its id, the text of the entry decides whether it has a name to show, and read joins the two for
 * a file on disk. The first three tests pass strings and paths straight in, so they depend neither
 * on the environment nor on what is installed. The last one writes a real file, in a temporary
 * folder that it removes at its end.
 */
#include "adapters/qt/DesktopEntry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qc {
namespace {

namespace fs = std::filesystem;

TEST(DesktopEntry, ApplicationFoldersFollowTheXdgVariables) {
    struct Case {
        const char* name;
        const char* dataHome;
        const char* home;
        const char* dataDirs;
        std::vector<fs::path> folders;
    };
    // A null stands for a variable that is not set. The order counts, as the vectors are compared
    // whole: the home folder first, then the others as listed. From "x:/c::" just /c is left, as x
    // is relative and the two entries after /c are empty.
    const std::vector<Case> cases{
        {"defaults",
         nullptr,
         "/home/u",
         nullptr,
         {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
        {"set",
         "/d/home",
         "/home/u",
         "/a:/b/",
         {"/d/home/applications", "/a/applications", "/b/applications"}},
        {"relative entries ignored, the default home in place of a relative one",
         "rel",
         "/home/u",
         "x:/c::",
         {"/home/u/.local/share/applications", "/c/applications"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopEntry::applicationFolders(c.dataHome, c.home, c.dataDirs), c.folders);
    }
}

TEST(DesktopEntry, TheIdIsThePathBelowTheApplicationsFolder) {
    const std::vector<fs::path> folders{"/home/u/.local/share/applications", "/usr/share/applications"};
    EXPECT_EQ(DesktopEntry::idOf("/usr/share/applications/org.example.Editor.desktop", folders),
              "org.example.Editor");
    // Folders below the applications folder become part of the id, joined by dashes: kde/dolphin
    // gives kde-dolphin.
    EXPECT_EQ(DesktopEntry::idOf("/usr/share/applications/kde/dolphin.desktop", folders), "kde-dolphin");
    EXPECT_EQ(DesktopEntry::idOf("/home/u/Desktop/tool.desktop", folders), "tool");
    // The path begins with the folder's text but leaves it again through "..", so comparing
    // beginnings alone would take it for a file inside. It gets the plain file name, as the file
    // on the desktop does.
    EXPECT_EQ(DesktopEntry::idOf("/usr/share/applications/../other/x.desktop", folders), "x");
}

TEST(DesktopEntry, OnlyAnApplicationWithANameIsChosen) {
    struct Case {
        const char* name;
        const char* text;
        // Empty when the entry must be refused.
        std::optional<std::string> shown;
    };
    const std::vector<Case> cases{
        {"application",
         "[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\nExec=edit\n",
         "Text Editor"},
        {"escapes and blanks", "# c\n[Desktop Entry]\r\n Type = Application \r\nName=A\\sB\\\\C\r\n",
         "A B\\C"},
        {"first key stands", "[Desktop Entry]\nType=Application\nName=One\nName=Two\n", "One"},
        {"action group ignored",
         "[Desktop Entry]\nType=Application\nName=Main\n[Desktop Action new]\nName=New\n", "Main"},
        {"link", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n", std::nullopt},
        {"no name", "[Desktop Entry]\nType=Application\nExec=x\n", std::nullopt},
        {"name in another group", "[Other]\nName=X\n[Desktop Entry]\nType=Application\n", std::nullopt},
        {"not an entry",
         "\x7f"
         "ELF\x02\x01",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto app = DesktopEntry::parse(c.text, "org.example.App");
        // Ends the test on a mismatch, so that c.shown is not read below while it is empty.
        ASSERT_EQ(app.has_value(), c.shown.has_value());
        if (app) {
            EXPECT_EQ(*app, (ChosenApplication{"org.example.App", *c.shown}));
        }
    }
}

TEST(DesktopEntry, ReadsAChosenFile) {
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("qc-entries-" + std::to_string(::getpid()));
    fs::create_directories(folder / "applications");
    const fs::path file = folder / "applications" / "org.example.Notes.desktop";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before read opens the file.
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Notes\n";
    EXPECT_EQ(DesktopEntry::read(file, {folder / "applications"}),
              (ChosenApplication{"org.example.Notes", "Notes"}));
    EXPECT_EQ(DesktopEntry::read(folder / "applications" / "missing.desktop", {}), std::nullopt);
    // A folder exists but holds no entry; it gives nothing, like the missing file.
    EXPECT_EQ(DesktopEntry::read(folder, {}), std::nullopt);
    fs::remove_all(folder);
}

} // namespace
} // namespace qc
