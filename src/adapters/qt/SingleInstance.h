#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;

namespace qc {

// One running program per user and defaults file. The first launch holds a lock on a file (released
// by the system when the process ends, however it ends) and answers on a local socket beside it; a
// later launch finds the lock taken, asks the running program to come forward and ends. Both live in
// the user's runtime folder ($XDG_RUNTIME_DIR, which only the user can enter), else in the temporary
// folder with the user's id in their names; the socket is open to the user only. A later launch passes
// on the activation token its launcher gave it (XDG_ACTIVATION_TOKEN on Wayland), with which the running
// program may ask the compositor to bring its window forward.
class SingleInstance {
public:
    // key names the instance (a digest of the defaults file's path, say).
    explicit SingleInstance(const QString& key);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Role {
        first,      // this process is the one: it should listen()
        forwarded,  // another runs and was asked to come forward: this process should end
        unreachable // another holds the lock but did not answer within the time limit
    };
    // Takes the lock, or asks the program that holds it to come forward, waiting at most
    // timeoutMilliseconds for it to answer (it may still be starting). activationToken goes with the
    // request when it is one (see isActivationToken); otherwise the request goes without.
    Role claim(int timeoutMilliseconds = 3000, const std::string& activationToken = {});
    // Answers later launches: each calls onReopen on this thread's event loop, with the activation token
    // the launch passed on (empty for none). False when the socket cannot be opened (later launches then
    // find no answer).
    bool listen(std::function<void(const std::string& activationToken)> onReopen);
    // Whether text can be passed on as an activation token: 1 to 255 printable ASCII characters, no
    // space. Anything else is none (the compositor is never handed what another program made up).
    static bool isActivationToken(const std::string& text);
    // Lets go of the lock and stops answering, at once: a launch from now on starts a program of its
    // own. The quit calls it before it waits for anything.
    void release();

    const std::string& socketPath() const { return socketPath_; }

private:
    void accept();
    void readFrom(int fd);
    void drop(int fd);

    std::string lockPath_;
    std::string socketPath_;
    int lockFd_ = -1;
    int serverFd_ = -1;
    bool locked_ = false;
    QObject context_;
    std::unique_ptr<QSocketNotifier> serverNotifier_;
    struct Peer {
        std::unique_ptr<QSocketNotifier> notifier;
        std::string received;
    };
    std::map<int, Peer> peers_;
    std::function<void(const std::string&)> onReopen_;
};

} // namespace qc
