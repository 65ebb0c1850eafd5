#include "adapters/qt/QtOpenPanel.h"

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
    std::ofstream(folder / "org.example.Notes.desktop") << "[Desktop Entry]\nType=Application\nName=Notes\n";
    std::ofstream(folder / "site.desktop")
        << "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n";
    const char* before = std::getenv("XDG_DATA_HOME");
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

    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(home);
}

} // namespace
} // namespace qc
