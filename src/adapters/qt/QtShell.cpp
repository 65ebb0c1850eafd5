#include "adapters/qt/QtShell.h"

#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qc {

namespace {

// The focused text view answers the editing actions through its slot of the same name.
const char* editingSlot(const std::string& action) {
    using namespace ShellActions;
    for (const char* name : {undo, redo, cut, copy, paste, selectAll}) {
        if (action == name) return name;
    }
    return nullptr;
}

// The application's own windows, those that hiding hides and activating may bring forward: not the panels
// over the screen (they take no focus, and a cover stays while the application is hidden), nor the tray
// icon (no window manager manages it: it lives in the panel's tray, and the status item stays).
bool isApplicationWindow(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    if (flags.testFlag(Qt::WindowDoesNotAcceptFocus)) return false;
    return window.windowType() == Qt::Popup || !flags.testFlag(Qt::BypassWindowManagerHint);
}

// The write end of the pipe that turns a termination signal into an event of the main loop.
int signalPipeWrite = -1;

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already holds a request.
    [[maybe_unused]] const auto written = ::write(signalPipeWrite, &byte, 1);
}

} // namespace

QKeySequence keySequenceFor(const std::string& keyEquivalent) {
    if (keyEquivalent.size() != 1) return {};
    const char key = keyEquivalent[0];
    QString text = QStringLiteral("Ctrl+");
    if (std::isupper(static_cast<unsigned char>(key))) text += QStringLiteral("Shift+");
    text += QChar(std::toupper(static_cast<unsigned char>(key)));
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

QtShell::QtShell() {
    // Whatever ends the event loop without terminate() (a session ending) still runs the last work.
    if (auto* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, &context_, [this] { beginTerminating(); });
    }
    // The application becomes active when one of its windows does, coming from another application.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, &context_,
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive && !terminated_) didBecomeActive.emit();
                         });
    }
}

QtShell::~QtShell() = default;

void QtShell::sendAction(const std::string& name) {
    if (terminated_) return;
    if (name == ShellActions::terminate) {
        terminate();
    } else if (name == ShellActions::hide) {
        hideApplication();
    } else if (name == ShellActions::about) {
        showAbout();
    } else if (const char* slot = editingSlot(name)) {
        // A widget without the slot lets the action pass, as a responder that does not answer it.
        const QByteArray method = QByteArray(slot).chopped(1);
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused->metaObject()->indexOfMethod(method + "()") >= 0)
            QMetaObject::invokeMethod(focused, method.constData());
    } else if (delegate_) {
        delegate_->perform(name);
    }
}

void QtShell::quitConfirmingIfProtected() {
    if (delegate_ && !terminated_) delegate_->quitConfirmingIfProtected();
}

void QtShell::setMainMenu(const std::vector<ShellMenu>& menus) {
    menus_.clear();
    actions_.clear();
    for (const auto& menu : menus) {
        // The application menu has no title of its own; a menu bar shows the application's name.
        const QString title =
            menu.title.empty() ? QCoreApplication::applicationName() : QString::fromStdString(menu.title);
        auto qmenu = std::make_unique<QMenu>(title);
        for (const auto& item : menu.items) {
            if (item.isSeparator()) {
                qmenu->addSeparator();
                continue;
            }
            QAction* action = qmenu->addAction(QString::fromStdString(item.title));
            action->setShortcut(keySequenceFor(item.keyEquivalent));
            action->setShortcutContext(Qt::ApplicationShortcut);
            QObject::connect(action, &QAction::triggered, &context_,
                             [this, name = item.action] { sendAction(name); });
            actions_.push_back(action);
        }
        menus_.push_back(std::move(qmenu));
    }
}

void QtShell::attachMenus(QWidget& window, bool withMenuBar) {
    if (withMenuBar && window.layout()) {
        auto* bar = new QMenuBar(&window);
        for (const auto& menu : menus_)
            bar->addMenu(menu.get());
        window.layout()->setMenuBar(bar);
        // The bar sits above the content, which keeps its size.
        const int barHeight = bar->sizeHint().height();
        window.setMinimumHeight(window.minimumHeight() + barHeight);
        window.resize(window.width(), window.height() + barHeight);
    } else {
        // The keys work wherever one of the actions sits on a shown widget.
        for (QAction* action : actions_)
            window.addAction(action);
    }
}

StatusItem* QtShell::makeStatusItem() {
    items_.push_back(std::make_unique<QtStatusItem>());
    return items_.back().get();
}

void QtShell::activate() {
    // The window shown last comes to the front with the keyboard, if none of ours has it.
    if (QApplication::activeWindow()) return;
    const auto windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->isVisible() && !(*it)->isMinimized() && isApplicationWindow(**it)) {
            (*it)->raise();
            (*it)->activateWindow();
            return;
        }
    }
}

bool QtShell::beginTerminating() {
    if (terminated_) return false;
    terminated_ = true;
    terminating.emit();
    if (delegate_) delegate_->applicationWillTerminate();
    return true;
}

void QtShell::terminate() {
    if (!beginTerminating()) return;
    // exit() does nothing before the event loop runs; the posted call ends it as soon as it does.
    QCoreApplication::exit(0);
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

void QtShell::reopen() {
    if (!delegate_ || terminated_) return;
    bool visible = false;
    for (const QWidget* window : QApplication::topLevelWidgets())
        visible = visible || window->isVisible();
    delegate_->applicationShouldHandleReopen(visible);
}

void QtShell::watchTerminationSignals() {
    std::array<int, 2> fds{-1, -1};
    if (::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    signalPipeWrite = fds[1];
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &context_);
    QObject::connect(notifier, &QSocketNotifier::activated, &context_, [this, fd = fds[0]] {
        char buffer[16];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        terminate();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void QtShell::hideApplication() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && isApplicationWindow(*window)) window->hide();
    }
}

void QtShell::showAbout() {
    const QString name = QCoreApplication::applicationName();
    QMessageBox::about(nullptr, QStringLiteral("About ") + name,
                       name + QStringLiteral(" ") + QCoreApplication::applicationVersion() +
                           QStringLiteral("\nKeeps private material off the screen while you share it."));
}

} // namespace qc
