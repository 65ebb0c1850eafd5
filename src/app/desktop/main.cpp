// quietcurtain: the application on the user's display. A second launch while it runs brings its settings
// window forward and ends; without a display it says so and ends (scripts/run plays the demo timeline
// instead).
#include "adapters/posix/HeapSettings.h"
#include "adapters/posix/UserHome.h"
#include "adapters/qt/DeferredIconStyle.h"
#include "adapters/qt/QtViewWindows.h"
#include "adapters/qt/QtWebView.h"
#include "adapters/qt/SingleInstance.h"
#include "app/AppDelegate.h"
#include "app/Composition.h"
#include "app/desktop/DesktopPlatform.h"
#include "core/AppState.h"
#include "core/Services.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

namespace {

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

long long nanoseconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// For measurements (bench/bench_startup): with QC_STARTUP_PROBE set, the program prints the monotonic
// clock and the processor time it has used when its launch sequence has run and when its first window
// is on screen.
class StartupProbe final : public QObject {
public:
    static bool wanted() { return !qEnvironmentVariableIsEmpty("QC_STARTUP_PROBE"); }
    static void mark(const char* what) {
        std::printf("quietcurtain: %s %lld cpu %lld\n", what, nanoseconds(CLOCK_MONOTONIC),
                    nanoseconds(CLOCK_PROCESS_CPUTIME_ID));
        std::fflush(stdout);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed() && !shown_) {
                shown_ = true;
                mark("shown");
            }
        }
        return false;
    }

private:
    bool shown_ = false;
};

// One running program per defaults file: the instance is named by a digest of its path.
QString instanceKey(const std::string& defaultsPath) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(defaultsPath), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(16));
}

// The quit ends within this, whatever the user's Shortcuts or a disk do: past it the process ends
// without the work left, as the system would end it.
constexpr auto kQuitLimit = std::chrono::milliseconds(1900);
// The last of others' work (requests cancelled, jobs ended) is done by then.
constexpr auto kQuitWorkDone = std::chrono::milliseconds(1600);
// The user's own changes (a setting switched just before, the session the quit closes) are written
// before the process ends, whatever the quit limit: a slow disk (a network home, a busy one) may take
// seconds to sync a file. Past kQuitWritesSlow the quit says what it waits for; past kQuitWritesLimit a
// disk that does not answer is given up, the file left as it was.
constexpr auto kQuitWritesSlow = std::chrono::seconds(2);
constexpr auto kQuitWritesLimit = std::chrono::seconds(10);
// How long after a switch of Privacy Mode its windows are made, painted and their pictures let go.
constexpr auto kHeapSettles = std::chrono::seconds(5);

// Waits until the settings' writes are on disk, saying so once past kQuitWritesSlow. Then, as the process
// is about to end, a write still under way (one a stuck disk holds past kQuitWritesLimit, or one begun
// since) is abandoned, its temporary file removed, rather than cut in the middle.
void finishWrites(const qc::FileDefaults::QuitWrites& writes, std::chrono::steady_clock::time_point began) {
    if (!writes.finish(began + kQuitWritesSlow)) {
        std::fprintf(stderr,
                     "quietcurtain: the settings are still being written (the disk is slow); the quit "
                     "waits for them, %lld seconds at most.\n",
                     static_cast<long long>(kQuitWritesLimit.count()));
        std::fflush(stderr);
        writes.finish(began + kQuitWritesLimit);
    }
    writes.abandon();
}

// Ends the process when the quit has run past kQuitLimit; until then it only waits, on a thread of its
// own, so that nothing on the main thread can hold the end back. It keeps only what it needs to end the
// children and finish the settings' writes, so that it outlives everything main() takes apart. The
// user's changes are finished first: the process never ends between a write's temporary file and its
// rename.
void endAfterQuitLimit(std::function<void()> endChildren, qc::FileDefaults::QuitWrites writes,
                       std::chrono::steady_clock::time_point began) {
    std::thread([endChildren = std::move(endChildren), writes = std::move(writes), began] {
        std::this_thread::sleep_until(began + kQuitLimit);
        endChildren();
        finishWrites(writes, began);
        std::fprintf(stderr, "quietcurtain: the quit ran past its time; the rest was left undone.\n");
        std::fflush(nullptr);
        std::_Exit(0);
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fprintf(stderr, "quietcurtain: there is no display to show on (DISPLAY and WAYLAND_DISPLAY are "
                             "unset). scripts/run plays the demo timeline instead.\n");
        return 2;
    }
    qc::keepFreedHeapForReuse();
    if (!qc::settleHomeVariable()) {
        std::fprintf(stderr, "quietcurtain: there is no home folder to keep the settings in (HOME is not an "
                             "absolute path and the password database names none for this user). Set HOME "
                             "and start again.\n");
        return 2;
    }
    // Menus belong to their window here; asking the desktop for a global menu bar costs the first
    // window a long wait where there is none.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // The More Apps page shows in the engine where the build has it; nothing of the engine is loaded
    // before that pane opens.
    qc::QtWebView::showPages(true);
    QApplication app(argc, argv);
    // Qt converts and scales large pictures (the studio picture) on its shared pool, a thread a core:
    // idle ones end after two seconds rather than thirty, so a switch of Privacy Mode leaves none about.
    QThreadPool::globalInstance()->setExpiryTimeout(2000);
    // Before the first widget: a menu bar's overflow icon is read only if it is ever drawn.
    qc::DeferredIconStyle::install();
    QApplication::setApplicationName(QStringLiteral("Quietcurtain"));
    // Closing the last window never quits: the application lives in the status bar.
    QApplication::setQuitOnLastWindowClosed(
        qc::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    StartupProbe probe;
    if (StartupProbe::wanted()) app.installEventFilter(&probe);

    const std::string defaultsPath = qc::FileDefaults::defaultPath();
    qc::SingleInstance instance(instanceKey(defaultsPath));
    // The token the launcher gave this launch (Wayland's activation) goes to the copy that runs.
    switch (instance.claim(3000, qgetenv("XDG_ACTIVATION_TOKEN").toStdString())) {
    case qc::SingleInstance::Role::first:
        break;
    case qc::SingleInstance::Role::forwarded:
        return 0;
    case qc::SingleInstance::Role::unreachable:
        std::fprintf(stderr, "quietcurtain: another copy runs on %s but does not answer.\n",
                     defaultsPath.c_str());
        return 1;
    }

    qc::DesktopPlatform desktop;
    QApplication::setApplicationVersion(
        QString::fromStdString(desktop.platform().environment.appVersion().value_or("")));
    qc::Services services(desktop.platform());
    qc::Composition::registerServices(services);
    qc::QtViewWindows windows(desktop.platform().runLoop);
    qc::QtShell& shell = desktop.shell();
    windows.windowMade = [&shell](QWidget& window, bool standard) { shell.attachMenus(window, standard); };
    qc::AppDelegate delegate(services, windows);
    shell.setMainMenu(qc::AppDelegate::makeMainMenu(desktop.platform().environment.processName()));
    shell.watchTerminationSignals();
    instance.listen([&shell](const std::string& activationToken) {
        // Qt's Wayland plugin asks the compositor to activate a window with the token it finds here,
        // and takes it out once used; one that was not used (no window was shown) goes with the reopen.
        if (!activationToken.empty())
            qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
        shell.reopen();
        qunsetenv("XDG_ACTIVATION_TOKEN");
    });
    // The quit: a new launch may begin at once, so the lock goes before anything is waited for; and the
    // whole end is bounded from here.
    auto quitBegan = std::chrono::steady_clock::now();
    const qc::Connection quitting = shell.terminating.connect([&instance, &quitBegan, &desktop] {
        instance.release();
        quitBegan = std::chrono::steady_clock::now();
        endAfterQuitLimit(desktop.childrenEnder(), desktop.defaults().quitWrites(), quitBegan);
    });

    // A switch of Privacy Mode makes and paints windows and lets a lot go again; once it has settled,
    // the free memory goes back to the system (a timer that runs only after a switch: no wake-ups).
    QTimer settled;
    settled.setSingleShot(true);
    settled.setInterval(kHeapSettles);
    QObject::connect(&settled, &QTimer::timeout, [] { qc::releaseFreeHeap(); });
    const qc::Connection switched =
        qc::AppState::shared().isPrivacyActive.changed.connect([&settled](const bool&) { settled.start(); });

    QTimer::singleShot(0, &app, [&delegate] {
        delegate.applicationDidFinishLaunching();
        if (StartupProbe::wanted()) StartupProbe::mark("launched");
        // The first window opens a moment after the launch; what it needs is loaded meanwhile.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { qc::QtViewWindows::prepare(); });
    });
    const int status = QApplication::exec();
    instance.release();
    // Every program it started ends with it (a Shortcut that never ends included).
    desktop.endChildren();
    // Requests in flight are cancelled and every change made before the quit goes to disk, within a
    // bound: work that does not end in time (a disk that does not answer, a job that cannot be
    // cancelled) must not keep the process alive, so it ends without the destructors that would wait.
    const auto until = [&](std::chrono::milliseconds sinceQuit) {
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                            quitBegan + sinceQuit - std::chrono::steady_clock::now()),
                        std::chrono::milliseconds(100));
    };
    if (!desktop.endWork(until(kQuitWorkDone), until(kQuitWritesLimit))) {
        std::fprintf(stderr, "quietcurtain: work still running at the quit was left unfinished.\n");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
