/*
 * Checks the parts that join the application to the desktop: windows and popover, screen
 * coordinates, main menu, status item picture, and the hand-over from a later launch to the first.
 * Expected positions are worked out from the primary screen's geometry, so they hold for different
 * screen sizes. The hand-over test is the one with a second thread: that thread plays the later
 * launches while the main thread turns the event loop that answers them.
 */
#include "RenderFixture.h"
#include "adapters/qt/QtShell.h"
#include "adapters/qt/QtStatusItem.h"
#include "adapters/qt/QtViewWindows.h"
#include "adapters/qt/QtWindowServer.h"
#include "adapters/qt/SingleInstance.h"
#include "kit/Builders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qc::test {
namespace {

// A view of a fixed size.
Scene fixedView(double width, double height) {
    // Captured by value, so the sizes are still there when the scene evaluates the view after this
    // function has returned.
    return Scene([width, height] { return Text("view").frame(width, height); });
}

WindowStyle settingsSpec() {
    WindowStyle style;
    // The size for centring differs from the final `content` size, which lets the test tell which
    // of the two decided the position.
    style.initialContent = {720, 500};
    style.minimumContent = {720, 500};
    style.content = {860, 620};
    style.title = "Quietcurtain Preferences";
    return style;
}

TEST(QtViewWindows, AStandardWindowIsCentredGrownAndOnlyHiddenWhenClosed) {
    SimRunLoop runLoop;
    Scene view = fixedView(100, 100);
    QtViewWindows windows(runLoop);
    auto made = windows.makeWindow(view, settingsSpec());
    // A cast to a reference throws if the factory made another type, so the test stops here
    // instead of going on with the wrong object.
    auto& window = dynamic_cast<QtStandardWindow&>(*made);
    QWidget& widget = *window.window();
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("Quietcurtain Preferences"));
    EXPECT_EQ(widget.minimumSize(), QSize(720, 500));
    EXPECT_EQ(widget.size(), QSize(860, 620));
    // Centred at 720 x 500, then grown upwards from the bottom edge the centring gave it.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Half of 720, not of 860: the left edge stays where the centring put it and the window grows
    // to the right. With the centre at x = 960 it runs from 600 to 1460.
    EXPECT_EQ(widget.x(), room.center().x() - 360);
    // Qt's y runs downwards, so the bottom edge is the centre - 250 + 500. With the centre at y =
    // 540 the bottom stays at 790, while the top moves from 290 to 170 as the height goes from 500
    // to 620.
    EXPECT_EQ(widget.y() + widget.height(), room.center().y() - 250 + 500);

    window.orderFront();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.host().isVisible());
    // `widget` is used again after this, so close() may hide the QWidget but must not destroy it.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.host().isVisible()) << "the view disappears with the window";
    window.orderFront();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(&widget, window.window()) << "the same window comes back";
}

TEST(QtViewWindows, ThePopoverTakesItsViewsSizeBelowTheAnchor) {
    SimRunLoop runLoop;
    Scene view = fixedView(300, 200);
    QtViewWindows windows(runLoop);
    auto made = windows.makePopover(view);
    auto& popover = dynamic_cast<QtPopoverWindow&>(*made);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect item(room.center().x(), room.top(), 24, 22);
    // The popover takes its anchor in screen coordinates, whose y runs upwards, so the Qt
    // rectangle is converted first.
    popover.show(toScreenRect(item));
    settleWidgets();
    ASSERT_TRUE(popover.isShown());
    const QRect frame = popover.window()->geometry();
    EXPECT_EQ(frame.size(), QSize(300, 200));
    // QRect::bottom() is the last row inside, top + height - 1. An item at top 0 and 22 high has
    // bottom 21, so a popover starting at row 22 passes.
    EXPECT_GT(frame.top(), item.bottom()) << "below the item";
    // center() rounds to a whole pixel for even widths, so the two centres may differ by one.
    EXPECT_NEAR(frame.center().x(), item.center().x(), 1);

    // At the bottom of the screen there is no room below: it opens above.
    const QRect low(room.center().x(), room.bottom() - 22, 24, 22);
    popover.close();
    popover.show(toScreenRect(low));
    EXPECT_LT(popover.window()->geometry().bottom(), low.top());
    popover.close();
    EXPECT_FALSE(popover.isShown());
    EXPECT_FALSE(popover.host().isVisible());
}

TEST(QtWindowServer, ConvertsBetweenQtAndScreenCoordinates) {
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const QRect top(primary.left() + 10, primary.top(), 24, 22);
    const ScreenRect converted = toScreenRect(top);
    // Screen y counts up from the bottom of the primary screen and names a rectangle's lower edge:
    // on a screen 1080 high, this item comes out at 1058.
    EXPECT_EQ(converted.y, primary.height() - 22) << "the top of the screen is its highest y";
    EXPECT_EQ(toQtRect(converted), top);
    QtWindowServer server;
    ASSERT_FALSE(server.screens().empty());
    // The first screen must be the primary one, with its lower left corner as the origin.
    EXPECT_EQ(server.screens()[0].frame,
              (ScreenRect{0, 0, double(primary.width()), double(primary.height())}));
}

// Records what the shell passes on, actions by name and in order and the other calls as counts, so
// a test sees both that a call arrived and that it came just once.
struct CountingDelegate final : ShellDelegate {
    bool perform(const std::string& action) override {
        performed.push_back(action);
        return true;
    }
    void quitConfirmingIfProtected() override { ++quitRequests; }
    // The increment comes before the comparison, so this counts the call and answers true from the
    // first one on.
    bool applicationShouldHandleReopen(bool) override { return ++reopens > 0; }
    void applicationWillTerminate() override { ++terminations; }
    std::vector<std::string> performed;
    int quitRequests = 0;
    int reopens = 0;
    int terminations = 0;
};

TEST(QtShell, TheMainMenuSendsItsActionsAndTakesTheCommandKeys) {
    QtShell shell;
    CountingDelegate delegate;
    shell.setDelegate(&delegate);
    shell.setMainMenu(
        {ShellMenu{"",
                   {ShellMenuItem{"Settings\u2026", "openPreferences", ","}, ShellMenuItem::separator(),
                    ShellMenuItem{"Quit Quietcurtain", "terminate:", "q"}}},
         ShellMenu{"Edit", {ShellMenuItem{"Redo", "redo:", "Z"}}}});
    const auto& actions = shell.menuActions();
    // Settings, Quit and Redo: the separator is not counted. The indexes below rely on this order.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The capital in "Z" asks for Shift, where the small "q" above gives Ctrl alone.
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    actions[0]->trigger();
    actions[2]->trigger(); // nothing has the keyboard: no text view answers it, nor the delegate
    EXPECT_EQ(delegate.performed, std::vector<std::string>{"openPreferences"});
    shell.quitConfirmingIfProtected();
    shell.reopen();
    EXPECT_EQ(delegate.quitRequests, 1);
    EXPECT_EQ(delegate.reopens, 1);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QWidget);
    window.resize(860, 620);
    shell.attachMenus(window, true);
    const auto bars = window.findChildren<QMenuBar*>();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0]->actions().size(), 2) << "the application menu and Edit";
    // The window grows by the height of the bar instead of taking it from the content: a bar 22
    // high makes it 642 and leaves 620.
    EXPECT_EQ(window.height(), 620 + bars[0]->sizeHint().height()) << "the content keeps its size";
    // The delegate is declared after the shell and so destroyed before it; clearing the pointer
    // keeps the shell from holding a dangling one.
    shell.setDelegate(nullptr);
}

TEST(QtStatusItem, DrawsTheShieldAndTheTitleBesideIt) {
    const QImage off = QtStatusItem::picture(false, "", Qt::black);
    const QImage on = QtStatusItem::picture(true, "", Qt::black);
    const QImage titled = QtStatusItem::picture(false, " 12m", Qt::black);
    EXPECT_EQ(off.size(), QSize(36, 36)) << "18 points at twice the pixels";
    EXPECT_NE(off, on);
    EXPECT_EQ(titled.height(), 36);
    EXPECT_GT(titled.width(), 36);
    // Written out for looking at: the result of save() is not checked, so a failed write does not
    // fail the test.
    titled.save(QString::fromStdString(outputPath("status-item-titled.png")));
    on.save(QString::fromStdString(outputPath("status-item-on.png")));
}

// The launch sets the image the item was made with, and the badge sets image and title again at every
// change of state: the picture is drawn again only when it would look different.
TEST(QtStatusItem, IsDrawnAgainOnlyWhenItsPictureChanges) {
    QtStatusItem item;
    // The steps share one item and build on each other, so their order matters: "the same image
    // again" changes nothing because the step before it set that image. A setter whose value is
    // left out is not called.
    struct Step {
        const char* name;
        std::optional<StatusIcon> image;  // set when given
        std::optional<std::string> title; // set when given
        bool redrawn;
    };
    const std::vector<Step> steps{
        {"the image it was made with", StatusIcon{false, "Privacy Mode off"}, std::nullopt, false},
        {"Privacy Mode on", StatusIcon{true, "Privacy Mode on"}, std::nullopt, true},
        {"the same image again", StatusIcon{true, "Privacy Mode on"}, std::nullopt, false},
        {"a countdown", std::nullopt, " 12m", true},
        {"the same countdown", std::nullopt, " 12m", false},
        {"another description only", StatusIcon{true, "on"}, std::nullopt, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // An icon built anew gets another cacheKey and an untouched one keeps its own, so the key
        // shows a redraw without comparing pixels.
        const qint64 before = item.trayIcon().cacheKey();
        if (step.image) item.setImage(*step.image);
        if (step.title) item.setTitle(*step.title);
        EXPECT_EQ(item.trayIcon().cacheKey() != before, step.redrawn);
    }
}

// The tray does not say what colour its panel has: the shield and its countdown stand out on a dark panel
// as on a light one, whatever the ink.
TEST(QtStatusItem, TheShieldAndItsCountdownShowOnDarkAndLightPanels) {
    // The share of the picture's pixels, laid over a panel, that differ from the panel by at least a
    // third of the scale of lightness; from column `from` on (the countdown starts after the shield).
    const auto standingOut = [](const QImage& picture, QColor panel, int from) {
        QImage shown(picture.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(panel);
        // Pixel for pixel: the picture's own pixel ratio would draw it at half the size.
        QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        pixels.setDevicePixelRatio(1);
        // The temporary painter ends with this statement, so the drawing is finished before the
        // pixels are read.
        QPainter(&shown).drawImage(QPoint(0, 0), pixels);
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = from; x < shown.width(); ++x)
                if (std::abs(QColor(shown.pixel(x, y)).lightness() - panel.lightness()) >= 85) ++differing;
        // `from` must stay below the width, or this divides by zero: 36 works for a titled
        // picture, which is wider than its shield.
        return double(differing) / double((shown.width() - from) * shown.height());
    };
    struct Case {
        const char* name;
        bool active;
        std::string title;
        QColor ink;
    };
    const std::vector<Case> cases{{"off, dark ink", false, "", Qt::black},
                                  {"on, dark ink", true, "", Qt::black},
                                  {"countdown, dark ink", false, " 12m", Qt::black},
                                  {"countdown, light ink", false, " 12m", Qt::white}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = QtStatusItem::picture(c.active, c.title, c.ink);
        // Skips the shield's columns when there is a title; otherwise a clear shield could make up
        // for a countdown nobody can read.
        const int from = c.title.empty() ? 0 : 36;
        // The last two panels have lightness 60 and 240, so a pixel counts on the one from 145 up
        // and on the other up to 155. Hardly any shade does both: a picture in dark ink alone
        // would fail on the dark panel, and one in light ink alone on the light panel.
        for (const QColor panel :
             {QColor(0x20, 0x21, 0x24), QColor(0x3c, 0x3c, 0x3c), QColor(0xf0, 0xf0, 0xf0)}) {
            SCOPED_TRACE(panel.name().toStdString());
            // In a countdown 24 columns wide and 36 high, 864 pixels, this asks for at least 70
            // that stand out.
            EXPECT_GE(standingOut(picture, panel, from), 0.08);
        }
    }
}

TEST(SingleInstance, ALaterLaunchAsksTheFirstToComeForwardPassingOnItsActivationToken) {
    // The process id keeps test runs at the same time from claiming each other's key.
    const QString key = QStringLiteral("test-") + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(key);
    ASSERT_EQ(first.claim(0), SingleInstance::Role::first);
    std::vector<std::string> reopened;
    ASSERT_TRUE(first.listen([&](const std::string& token) { reopened.push_back(token); }));

    // The later launches run elsewhere (a thread here) while this loop answers them.
    std::atomic<bool> done{false};
    // Both vectors are filled by the thread and read after join(), so they need no lock; `done` is
    // atomic because both threads use it while they run.
    std::vector<int> roles;
    std::vector<bool> strangersAnswered;
    // No ASSERT may stand between here and the join(): it would return from the test, and
    // destroying a thread that is still joinable ends the process.
    std::thread later([&] {
        // Peers that say something else, or pass on what is no token, are let go unanswered.
        for (const char* text : {"open everything\n", "reopen two words\n", "reopen \n"}) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address starts zeroed and the last byte is never written, so the path stays
            // null-terminated even if it is cut short.
            std::strncpy(address.sun_path, first.socketPath().c_str(), sizeof address.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            bool answered = false;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                ::send(fd, text, std::strlen(text), MSG_NOSIGNAL);
                char reply[8];
                // recv gives 0 when the other side closes and -1 on failure, so only bytes that
                // arrive count as an answer.
                answered = ::recv(fd, reply, sizeof reply, 0) > 0;
            }
            ::close(fd);
            strangersAnswered.push_back(answered);
        }
        // A launch with a token, one without, and one whose token is not one (it goes without).
        for (const std::string token : {"wlroots-7f3a_1.2", "", "two words"}) {
            SingleInstance second(key);
            roles.push_back(static_cast<int>(second.claim(5000, token)));
        }
        // Set after the last claim, so the loop below goes on answering until every launch has its
        // role.
        done = true;
    });
    // Joining at once would leave the launches waiting, because the first instance answers from
    // this thread's event loop. The ten seconds bound the loop, not the join after it.
    const QDeadlineTimer deadline(10000);
    while (!done.load() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    later.join();
    EXPECT_EQ(strangersAnswered, (std::vector<bool>{false, false, false}));
    const int forwarded = static_cast<int>(SingleInstance::Role::forwarded);
    EXPECT_EQ(roles, (std::vector<int>{forwarded, forwarded, forwarded}));
    // Three entries, so no stranger's line reached the callback. "two words" arrives as an empty
    // token: the launch is still forwarded, only its token is dropped.
    EXPECT_EQ(reopened, (std::vector<std::string>{"wlroots-7f3a_1.2", "", ""}));
}

} // namespace
} // namespace qc::test
