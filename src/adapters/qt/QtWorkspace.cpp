#include "adapters/qt/QtWorkspace.h"

#include <QCoreApplication>
#include <QDesktopServices>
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

} // namespace qc
