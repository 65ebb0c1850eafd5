#include "adapters/qt/QtWorkspace.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace qc {

std::int32_t QtWorkspace::currentProcessId() const {
    return static_cast<std::int32_t>(QCoreApplication::applicationPid());
}

bool QtWorkspace::fileExists(const std::string& path) const {
    return QFileInfo::exists(QString::fromStdString(path));
}

bool QtWorkspace::openURL(const std::string& url) {
    QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(parsed);
}

std::optional<std::string> QtWorkspace::applicationLocation(const std::string& bundleId) const {
    const auto folder = folders_.find(bundleId);
    if (folder == folders_.end() || folder->second.empty()) return std::nullopt;
    const QString path = QString::fromStdString(folder->second);
    // Only the user may put programs there: what lies in it runs when the Focus switches.
    if (!QDir().mkpath(path)) return std::nullopt;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder->second;
}

bool QtWorkspace::openApplication(const std::string& location) {
    for (const auto& [bundleId, folder] : folders_) {
        if (folder == location && QFileInfo(QString::fromStdString(folder)).isDir())
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    }
    return false;
}

} // namespace qc
