#include "adapters/qt/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <unistd.h>

namespace qc {

namespace {

constexpr char kRequest[] = "reopen\n";
constexpr char kReply[] = "ok\n";

QString folder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime);
    return QDir::tempPath();
}

} // namespace

SingleInstance::SingleInstance(const QString& key) {
    const QString base =
        folder() + QStringLiteral("/quietcurtain-") + QString::number(::getuid()) + QLatin1Char('-') + key;
    socketPath_ = base + QStringLiteral(".sock");
    lock_ = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // A lock is stale only when the process that took it is gone, however long ago that was.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

SingleInstance::Role SingleInstance::claim(int timeoutMilliseconds) {
    if (lock_->tryLock(0)) return Role::first;
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(200)) {
            socket.write(kRequest);
            socket.waitForBytesWritten(500);
            // The reply says the running program took the request in.
            while (socket.bytesAvailable() < static_cast<qint64>(sizeof kReply - 1) &&
                   socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            }
            if (socket.readAll().startsWith(kReply)) return Role::forwarded;
        }
        // The running program may still be opening its socket; a program that crashed left a stale lock.
        if (lock_->tryLock(0)) return Role::first;
        QThread::msleep(50);
    }
    return Role::unreachable;
}

bool SingleInstance::listen(std::function<void()> onReopen) {
    onReopen_ = std::move(onReopen);
    // Only the lock's holder gets here, so a socket file left by a program that crashed is stale.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // A peer that says anything else, or too much, is let go unanswered.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64) socket->abort();
                    return;
                }
                const QByteArray line = socket->readLine(64);
                if (line == kRequest) {
                    socket->write(kReply);
                    socket->flush();
                    if (onReopen_) onReopen_();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return server_->listen(socketPath_);
}

} // namespace qc
