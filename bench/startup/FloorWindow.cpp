// quietcurtain-floor: the least a Qt program that shows a window does. It shows one QLabel and, with
// QC_STARTUP_PROBE set, prints the monotonic clock and its processor time when the window is on screen,
// as the program does (bench_startup compares the two). Ends on SIGTERM like any process.
//
// A QLabel draws its text only once its window is on screen, so the floor shows before any font is
// looked for. With QC_FLOOR_MEASURE_TEXT set it measures its one word before it shows, as a window laid
// out by its text must: the least any window with text costs. With QC_FLOOR_PARAGRAPH set it shows a
// paragraph of about a hundred words instead, wrapped and laid out at the window's width before it
// shows: the least a first window laid out by its texts costs.
//
// With QC_FLOOR_WINDOWS set ("x,y,width,height;..."), it shows plain frameless windows filled with one
// colour at those places instead: the least a program showing that many windows of those sizes keeps
// in memory.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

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

// About a hundred words, as much text as a settings pane lays out.
const char* const kParagraph =
    "While you share your screen, the desktop behind your windows is covered and the windows you choose "
    "are hidden behind a plain card with the name of their application. Notifications wait until you "
    "stop sharing, and anything you paste is checked first: a password, a key or a long secret is held "
    "back and a notice says why. When a meeting starts on your calendar, or a call begins in an "
    "application you use for meetings, the same protections switch on by themselves, and they switch off "
    "again a little after the call ends. You can change each of these in the panes listed at the side.";

std::vector<std::unique_ptr<QWidget>> plainWindows(const QString& places) {
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const QString& place : places.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList n = place.split(QLatin1Char(','));
        if (n.size() != 4) continue;
        auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor(20, 20, 20));
        window->setPalette(palette);
        window->setGeometry(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
        window->show();
        windows.push_back(std::move(window));
    }
    return windows;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Probe probe;
    if (!qEnvironmentVariableIsEmpty("QC_STARTUP_PROBE")) app.installEventFilter(&probe);
    if (const QString places = qEnvironmentVariable("QC_FLOOR_WINDOWS"); !places.isEmpty()) {
        const auto windows = plainWindows(places);
        return QApplication::exec();
    }
    const bool paragraph = !qEnvironmentVariableIsEmpty("QC_FLOOR_PARAGRAPH");
    QLabel window(paragraph ? QString::fromUtf8(kParagraph) : QStringLiteral("Quietcurtain"));
    window.resize(860, 620);
    if (paragraph) {
        window.setWordWrap(true);
        window.setMargin(20);
        // Laid out at the window's width before it shows, as a window sized by its text is.
        (void)window.heightForWidth(window.width());
    }
    if (!qEnvironmentVariableIsEmpty("QC_FLOOR_MEASURE_TEXT")) (void)window.sizeHint();
    window.show();
    return QApplication::exec();
}
