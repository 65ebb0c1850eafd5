#include "adapters/qt/QtWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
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
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        failed(url, "not an address");
        return false;
    }
    return open(parsed.toString(QUrl::FullyEncoded).toStdString(), url);
}

bool QtWorkspace::open(const std::string& address, const std::string& what) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        failed(what, "xdg-open is not installed");
        return false;
    }
    // What the opener starts is the user's: handed off, it outlives this program, and the opener's
    // answer is waited for a while only.
    ProcessOptions handedOff;
    handedOff.handOff = true;
    handedOff.timeLimitSeconds = kAnswerSeconds;
    processes_.run(opener.toStdString(), {address}, handedOff,
                   [weak = std::weak_ptr(self_), what](const ProcessResult& result) {
                       const auto self = weak.lock();
                       if (!self || result.succeeded()) return;
                       std::string why = "xdg-open did not finish";
                       if (result.kind == ProcessResult::Kind::failedToStart)
                           why = "xdg-open did not start: " + result.error;
                       if (result.kind == ProcessResult::Kind::exited)
                           why = "xdg-open ended with status " + std::to_string(result.exitStatus);
                       (**self).failed(what, why);
                   });
    return true;
}

void QtWorkspace::failed(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "quietcurtain: nothing opened %s (%s)\n", what.c_str(), why.c_str());
    openFailed.emit(what);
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
            return open(QUrl::fromLocalFile(QString::fromStdString(folder))
                            .toString(QUrl::FullyEncoded)
                            .toStdString(),
                        location);
    }
    failed(location, "no application there");
    return false;
}

} // namespace qc
