#include "adapters/qt/QtOpenPanel.h"

#include "adapters/qt/DesktopEntry.h"

#include <QApplication>
#include <QFileDialog>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace qc {

namespace {

QString patterns(const FileType& type) {
    QStringList globs;
    for (const std::string& extension : type.extensions) {
        // Upper-case names are common for pictures from cameras and other systems.
        globs << QStringLiteral("*.") + QString::fromStdString(extension).toLower();
        globs << QStringLiteral("*.") + QString::fromStdString(extension).toUpper();
    }
    return globs.join(QLatin1Char(' '));
}

} // namespace

QStringList QtOpenPanel::nameFilters(const std::vector<FileType>& types) {
    if (types.empty()) return {};
    QStringList all;
    QStringList names;
    QStringList each;
    for (const FileType& type : types) {
        const QString globs = patterns(type);
        all << globs;
        names << QString::fromStdString(type.name);
        each << QStringLiteral("%1 (%2)").arg(QString::fromStdString(type.name), globs);
    }
    QStringList filters;
    filters << QStringLiteral("%1 (%2)").arg(names.join(QStringLiteral(", ")), all.join(QLatin1Char(' ')));
    filters << each;
    return filters;
}

void QtOpenPanel::chooseFiles(const FileChoice& choice, std::function<void(Answer)> done) {
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (choice.canChooseDirectories && !choice.canChooseFiles) {
        dialog->setFileMode(QFileDialog::Directory);
    } else {
        dialog->setFileMode(choice.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                           : QFileDialog::ExistingFile);
    }
    // The dialog has no room for a message of its own: its title carries it.
    if (!choice.message.empty()) dialog->setWindowTitle(QString::fromStdString(choice.message));
    const QStringList filters = nameFilters(choice.allowedTypes);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);

    auto answer = std::make_shared<std::function<void(Answer)>>(std::move(done));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        if (!*answer) return;
        auto reply = std::exchange(*answer, nullptr);
        if (result != QDialog::Accepted) return reply(std::nullopt);
        std::vector<std::filesystem::path> paths;
        for (const QString& file : dialog->selectedFiles())
            paths.emplace_back(file.toStdString());
        reply(std::move(paths));
    });
    dialog->open();
}

void QtOpenPanel::chooseApplication(std::function<void(std::optional<ChosenApplication>)> done) {
    const std::vector<std::filesystem::path> folders = DesktopEntry::applicationFolders();
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Applications (*.desktop)"));
    // The system's folder first (the last of the list), the user's own beside it.
    QList<QUrl> places;
    // Only folders that can be listed: a data folder may be a loop of links, too long a path, or shut to
    // this user, and none of that may end the program (the forms with an error code never throw).
    for (const auto& folder : folders) {
        std::error_code error;
        if (std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), R_OK | X_OK) == 0)
            places << QUrl::fromLocalFile(QString::fromStdString(folder));
    }
    dialog->setSidebarUrls(places);
    if (!places.isEmpty()) dialog->setDirectory(places.back().toLocalFile());
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);

    auto answer = std::make_shared<std::function<void(std::optional<ChosenApplication>)>>(std::move(done));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer, folders](int result) {
        if (!*answer) return;
        auto reply = std::exchange(*answer, nullptr);
        const QStringList files = dialog->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty()) return reply(std::nullopt);
        reply(DesktopEntry::read(files.front().toStdString(), folders));
    });
    dialog->open();
}

} // namespace qc
