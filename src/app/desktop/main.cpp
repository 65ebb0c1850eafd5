// quietcurtain: the application on the user's display. A second launch while it runs brings its settings
// window forward and ends; without a display it says so and ends (scripts/run plays the demo timeline
// instead).
#include "adapters/posix/HeapSettings.h"
#include "adapters/qt/QtViewWindows.h"
#include "adapters/qt/QtWebView.h"
#include "adapters/qt/SingleInstance.h"
#include "app/AppDelegate.h"
#include "app/Composition.h"
#include "app/desktop/DesktopPlatform.h"
#include "core/Services.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fprintf(stderr, "quietcurtain: there is no display to show on (DISPLAY and WAYLAND_DISPLAY are "
                             "unset). scripts/run plays the demo timeline instead.\n");
        return 2;
    }
    qc::keepFreedHeapForReuse();
    // Menus belong to their window here; asking the desktop for a global menu bar costs the first
    // window a long wait where there is none.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // The More Apps page shows in the engine where the build has it; nothing of the engine is loaded
    // before that pane opens.
    qc::QtWebView::showPages(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quietcurtain"));
    // Closing the last window never quits: the application lives in the status bar.
    QApplication::setQuitOnLastWindowClosed(
        qc::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    StartupProbe probe;
    if (StartupProbe::wanted()) app.installEventFilter(&probe);

    const std::string defaultsPath = qc::FileDefaults::defaultPath();
    qc::SingleInstance instance(instanceKey(defaultsPath));
    switch (instance.claim()) {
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
    instance.listen([&shell] { shell.reopen(); });

    QTimer::singleShot(0, &app, [&delegate] {
        delegate.applicationDidFinishLaunching();
        if (StartupProbe::wanted()) StartupProbe::mark("launched");
        // The first window opens a moment after the launch; what it needs is loaded meanwhile.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { qc::QtViewWindows::prepare(); });
    });
    const int status = QApplication::exec();
    // A new start may begin at once: the lock goes before anything is waited for.
    instance.release();
    // Requests in flight are cancelled and every change made before the quit goes to disk, within a
    // bound: work that does not end in time (a disk that does not answer, a job that cannot be
    // cancelled) must not keep the process alive, so it ends without the destructors that would wait.
    if (!desktop.endWork(std::chrono::milliseconds(1500))) {
        std::fprintf(stderr, "quietcurtain: work still running at the quit was left unfinished.\n");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
