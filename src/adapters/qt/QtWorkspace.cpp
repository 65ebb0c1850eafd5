#include "adapters/qt/QtWorkspace.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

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
    // Only the user may put programs there: what lies in it runs when the Focus switches. Every folder
    // made on the way is the user's alone too, whatever the umask; folders that exist are left as they
    // are, but the last one.
    const std::filesystem::path path(folder->second);
    std::filesystem::path made;
    for (const auto& part : path) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0) {
            ::chmod(made.c_str(), 0700);
        } else if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) return std::nullopt;
    ::chmod(path.c_str(), 0700);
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
