// quietcurtain-floor: the least a Qt program that shows a window does. It shows one QLabel and, with
// QC_STARTUP_PROBE set, prints the monotonic clock and its processor time when the window is on screen,
// as the program does (bench_startup compares the two). Ends on SIGTERM like any process.
//
// A QLabel draws its text only once its window is on screen, so the floor shows before any font is
// looked for. With QC_FLOOR_MEASURE_TEXT set it measures its one word before it shows, as a window laid
// out by its text must: the least any window with text costs.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWindow>
#include <cstdio>
#include <ctime>

namespace {

class Probe final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !shown_) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                shown_ = true;
                timespec now{}, cpu{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::printf("quietcurtain: shown %lld cpu %lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                            static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
                std::fflush(stdout);
            }
        }
        return false;
    }

private:
    bool shown_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Probe probe;
    if (!qEnvironmentVariableIsEmpty("QC_STARTUP_PROBE")) app.installEventFilter(&probe);
    QLabel window(QStringLiteral("Quietcurtain"));
    if (!qEnvironmentVariableIsEmpty("QC_FLOOR_MEASURE_TEXT")) (void)window.sizeHint();
    window.resize(860, 620);
    window.show();
    return QApplication::exec();
}
