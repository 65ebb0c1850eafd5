/*
 * Drives the application picker of QtOpenPanel through real Qt dialogs, against desktop entries
 * written to temporary folders. Each round points the data folder variables at those folders,
 * calls chooseApplication, finds the dialog it left on screen, answers it in code and runs the
 * event loop before looking at what the callback received. The variables belong to the whole
 * process, so they must be set before the panel opens.
 */
#include "adapters/qt/QtOpenPanel.h"
#include "support/ScopedVariable.h"

#include <QApplication>
#include <QFileDialog>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

namespace fs = std::filesystem;

// Goes through the application's top-level widgets and skips hidden dialogs, so one already
// answered but not yet destroyed is not taken for the current one. Null means no file dialog is
// showing.
QFileDialog* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// The user's own applications folder holds the entries; the panel is answered as the user would.
TEST(QtOpenPanel, ChoosingAnApplicationReadsTheChosenDesktopEntry) {
    const fs::path home = fs::temp_directory_path() / ("qc-panel-" + std::to_string(::getpid()));
    const fs::path folder = home / "applications";
    fs::create_directories(folder);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the panel can read it.
    std::ofstream(folder / "org.example.Notes.desktop") << "[Desktop Entry]\nType=Application\nName=Notes\n";
    std::ofstream(folder / "site.desktop")
        << "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n";
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);

    struct Case {
        const char* name;
        const char* file; // none: the user cancels
        std::optional<ChosenApplication> chosen;
    };
    const std::vector<Case> cases{
        {"application", "org.example.Notes.desktop", ChosenApplication{"org.example.Notes", "Notes"}},
        {"not an application", "site.desktop", std::nullopt},
        {"cancelled", nullptr, std::nullopt},
    };
    QtOpenPanel panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool answered = false;
        std::optional<ChosenApplication> answer;
        // The callback writes to locals of this round by reference, so it has to run before the
        // round ends.
        panel.chooseApplication([&](std::optional<ChosenApplication> app) {
            answered = true;
            answer = std::move(app);
        });
        QFileDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        if (c.file) {
            dialog->selectFile(QString::fromStdString((folder / c.file).string()));
            // The dialog takes the selection as its OK button does.
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
        QApplication::processEvents();
        EXPECT_TRUE(answered);
        EXPECT_EQ(answer, c.chosen);
    }

    // An empty optional means the variable was not set at all, which is different from set to an
    // empty string, hence unsetenv.
    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(home);
}

// A data folder that cannot be read is passed over: the panel opens with the folders that can.
TEST(QtOpenPanel, ThePickerOpensWhateverShapeTheDataFoldersHave) {
    const fs::path root = fs::temp_directory_path() / ("qc-panel-shapes-" + std::to_string(::getpid()));
    // Process ids get reused, and create_symlink throws if a leftover link is still there.
    fs::remove_all(root);
    fs::create_directories(root / "good" / "applications");
    fs::create_symlink(root / "loop", root / "loop"); // a link to itself
    fs::create_directories(root / "file");
    std::ofstream(root / "file" / "applications") << "not a folder";
    const std::string tooLong = (root / std::string(5000, 'a')).string();

    struct Case {
        const char* name;
        std::string dataHome;
    };
    const std::vector<Case> cases{
        {"a loop of links", (root / "loop").string()},
        {"a path too long", tooLong},
        {"a file where the folder goes", (root / "file").string()},
        {"a folder that is missing", (root / "missing").string()},
    };
    const QUrl good = QUrl::fromLocalFile(QString::fromStdString((root / "good" / "applications").string()));
    QtOpenPanel panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome.c_str());
        // The readable folder comes last, so it reaches the sidebar only if the two entries before
        // it are passed over.
        ScopedVariable dataDirs(
            "XDG_DATA_DIRS",
            ((root / "loop").string() + ":" + tooLong + ":" + (root / "good").string()).c_str());
        bool answered = false;
        panel.chooseApplication([&](std::optional<ChosenApplication>) { answered = true; });
        QFileDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->sidebarUrls(), QList<QUrl>{good});
        dialog->reject();
        QApplication::processEvents();
        EXPECT_TRUE(answered);
    }
    // Removes the looping link itself without following it.
    fs::remove_all(root);
}

} // namespace
} // namespace qc
