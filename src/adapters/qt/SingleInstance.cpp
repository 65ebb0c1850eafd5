#include "adapters/qt/SingleInstance.h"

#include <QDir>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qc {

namespace {

// "reopen\n", or "reopen TOKEN\n" with an activation token.
constexpr char kRequest[] = "reopen";
constexpr char kReply[] = "ok\n";
constexpr std::size_t kLongestToken = 255;
constexpr std::size_t kLongestRequest = sizeof kRequest + 1 + kLongestToken;

std::string folder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) return runtime.toStdString();
    return QDir::tempPath().toStdString();
}

bool addressFor(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int milliseconds(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Asks the program listening on path to come forward with the request; true when it said it did.
bool askToComeForward(const std::string& path, const std::string& request,
                      std::chrono::steady_clock::time_point deadline) {
    sockaddr_un address{};
    if (!addressFor(path, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        std::string reply;
        pollfd p{fd, POLLIN, 0};
        while (reply.size() < sizeof kReply - 1 && ::poll(&p, 1, milliseconds(deadline)) > 0) {
            char buffer[8];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
        answered = reply.rfind(kReply, 0) == 0;
    }
    ::close(fd);
    return answered;
}

} // namespace

SingleInstance::SingleInstance(const QString& key) {
    const std::string base =
        folder() + "/quietcurtain-" + std::to_string(::getuid()) + "-" + key.toStdString();
    lockPath_ = base + ".lock";
    socketPath_ = base + ".sock";
}

SingleInstance::~SingleInstance() {
    release();
}

void SingleInstance::release() {
    for (auto& [fd, peer] : peers_)
        ::close(fd);
    peers_.clear();
    serverNotifier_.reset();
    if (serverFd_ >= 0) {
        ::close(serverFd_);
        serverFd_ = -1;
        // The socket file goes only while the lock is still ours: after it, it may be the next one's.
        ::unlink(socketPath_.c_str());
    }
    // Closing the file lets the lock go.
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    locked_ = false;
}

bool SingleInstance::isActivationToken(const std::string& text) {
    if (text.empty() || text.size() > kLongestToken) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

SingleInstance::Role SingleInstance::claim(int timeoutMilliseconds, const std::string& activationToken) {
    std::string request = kRequest;
    if (isActivationToken(activationToken)) request += " " + activationToken;
    request += "\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    if (lockFd_ < 0) lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without a lock file there is no telling another program apart: this one runs on its own.
    if (lockFd_ < 0) return Role::first;
    for (;;) {
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return Role::first;
        }
        if (askToComeForward(socketPath_, request, deadline)) return Role::forwarded;
        if (milliseconds(deadline) == 0) return Role::unreachable;
        // The running program may still be opening its socket.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, std::min(50, milliseconds(deadline)));
    }
}

bool SingleInstance::listen(std::function<void(const std::string&)> onReopen) {
    onReopen_ = std::move(onReopen);
    sockaddr_un address{};
    if (!addressFor(socketPath_, address)) return false;
    serverFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (serverFd_ < 0) return false;
    // Only the lock's holder gets here, so a socket file left by a program that crashed is stale.
    if (locked_) ::unlink(socketPath_.c_str());
    // The socket is made with no access for anyone but the user.
    const mode_t previous = ::umask(0177);
    const bool bound = ::bind(serverFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previous);
    if (!bound || ::listen(serverFd_, 8) != 0) {
        ::close(serverFd_);
        serverFd_ = -1;
        return false;
    }
    serverNotifier_ = std::make_unique<QSocketNotifier>(serverFd_, QSocketNotifier::Read);
    QObject::connect(serverNotifier_.get(), &QSocketNotifier::activated, &context_, [this] { accept(); });
    return true;
}

void SingleInstance::accept() {
    for (;;) {
        const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        // Only the user's own processes may ask.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        auto& entry = peers_[fd];
        entry.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(entry.notifier.get(), &QSocketNotifier::activated, &context_,
                         [this, fd] { readFrom(fd); });
    }
}

void SingleInstance::readFrom(int fd) {
    auto it = peers_.find(fd);
    if (it == peers_.end()) return;
    char buffer[kLongestRequest];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EAGAIN) return; // EWOULDBLOCK is the same number here
    if (n <= 0) {
        drop(fd);
        return;
    }
    std::string& received = it->second.received;
    received.append(buffer, static_cast<std::size_t>(n));
    const auto end = received.find('\n');
    // A peer that says anything else, or too much, is let go unanswered.
    if (end == std::string::npos) {
        if (received.size() > kLongestRequest) drop(fd);
        return;
    }
    const std::string line = received.substr(0, end);
    const std::string prefix = std::string(kRequest) + " ";
    std::string token;
    bool reopen = line == kRequest;
    if (!reopen && line.starts_with(prefix)) {
        token = line.substr(prefix.size());
        reopen = isActivationToken(token);
    }
    if (reopen) ::send(fd, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
    drop(fd);
    if (reopen && onReopen_) onReopen_(token);
}

void SingleInstance::drop(int fd) {
    auto it = peers_.find(fd);
    if (it == peers_.end()) return;
    // The notifier goes later: this may run inside its own signal. Off first, so that it never watches
    // the closed descriptor (Qt would complain of it on the error output).
    it->second.notifier->setEnabled(false);
    it->second.notifier.release()->deleteLater();
    peers_.erase(it);
    ::close(fd);
}

} // namespace qc
