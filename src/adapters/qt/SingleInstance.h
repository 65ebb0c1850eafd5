#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

namespace qc {

// One running program per user and defaults file. The first launch holds a lock file and answers on a
// local socket beside it; a later launch finds the lock taken, asks the running program to come forward
// and ends. Both live in the user's runtime folder ($XDG_RUNTIME_DIR, which only the user can enter),
// else in the temporary folder with the user's id in their names and the socket open to the user only.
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
    // timeoutMilliseconds for it to answer (it may still be starting).
    Role claim(int timeoutMilliseconds = 3000);
    // Answers later launches: each calls onReopen on this thread's event loop. False when the socket
    // cannot be opened (later launches then find no answer).
    bool listen(std::function<void()> onReopen);

    const QString& socketPath() const { return socketPath_; }

private:
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onReopen_;
};

} // namespace qc
