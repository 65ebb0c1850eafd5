#include "adapters/qt/QtViewWindows.h"

#include "adapters/qt/QtFonts.h"
#include "adapters/qt/QtWindowServer.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qc {

namespace {

constexpr int kPopoverGap = 4; // between the status item and the popover

QWidget* frame(QWidget* content, Qt::WindowFlags flags) {
    auto* window = new QWidget(nullptr, flags);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    return window;
}

// The screen's room for windows around a point, in Qt's coordinates.
QRect roomAround(const QPoint& point) {
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
}

int rounded(double points) {
    return static_cast<int>(std::lround(points));
}

} // namespace

// --- The popover ---

QtPopoverWindow::QtPopoverWindow(Component& root, RunLoop& runLoop, Appearance appearance)
    : root_(root), host_(runLoop, appearance) {
    window_ = frame(host_.widget(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window_->setWindowTitle(QStringLiteral("Quietcurtain"));
    window_->installEventFilter(this);
    host_.widget()->installEventFilter(this);
    // Escape dismisses it, as it does every transient window on this desktop.
    auto* dismiss = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
    QObject::connect(dismiss, &QShortcut::activated, this, [this] { close(); });
}

QtPopoverWindow::~QtPopoverWindow() {
    host_.hide();
    // The window owns the host's widget now; the host deletes it only if nothing else did.
    delete window_.data();
}

void QtPopoverWindow::show(const ScreenRect& anchor) {
    anchor_ = toQtRect(anchor);
    if (!host_.isVisible()) host_.show(root_);
    fit();
    window_->show();
    window_->raise();
}

void QtPopoverWindow::close() {
    if (window_) window_->hide();
    host_.hide();
}

bool QtPopoverWindow::isShown() const {
    return window_ && window_->isVisible();
}

void QtPopoverWindow::makeKey() {
    if (window_) window_->activateWindow();
}

bool QtPopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    QWidget* window = window_.data();
    // However the window went (closed, or hidden with the application), its view disappears with it.
    if (window && watched == window && event->type() == QEvent::Hide) host_.hide();
    if (window && watched == window && event->type() == QEvent::WindowDeactivate && window->isVisible()) {
        // Transient: a click elsewhere closes it, after the click has been delivered.
        QTimer::singleShot(0, this, [this] {
            if (window_ && !window_->isActiveWindow()) close();
        });
    }
    if (watched == host_.widget() && event->type() == QEvent::LayoutRequest && !fitPosted_) {
        // The view asked for another size: follow it once its layout has settled.
        fitPosted_ = true;
        QTimer::singleShot(0, this, [this] {
            fitPosted_ = false;
            if (isShown()) fit();
        });
    }
    return false;
}

void QtPopoverWindow::fit() {
    QWidget* view = host_.widget();
    if (!view || !window_) return;
    const int width = std::max(1, view->sizeHint().width());
    const int height =
        std::max(1, view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height());
    const QRect room = roomAround(anchor_.center());
    // Below the item, centred on it; above it where there is no room below; always on the screen.
    int x = anchor_.center().x() - width / 2;
    int y = anchor_.bottom() + 1 + kPopoverGap;
    if (y + height > room.bottom() + 1) y = anchor_.top() - kPopoverGap - height;
    x = std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - width));
    y = std::clamp(y, room.top(), std::max(room.top(), room.bottom() + 1 - height));
    window_->setGeometry(x, y, width, std::min(height, room.height()));
}

// --- Standard windows ---

QtStandardWindow::QtStandardWindow(Component& root, RunLoop& runLoop, Appearance appearance,
                                   const WindowStyle& style)
    : root_(root), host_(runLoop, appearance) {
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint;
    if (style.closable) flags |= Qt::WindowCloseButtonHint;
    if (style.miniaturizable) flags |= Qt::WindowMinimizeButtonHint;
    if (style.resizable) flags |= Qt::WindowMaximizeButtonHint;
    window_ = frame(host_.widget(), flags);
    window_->setWindowTitle(QString::fromStdString(style.title));
    window_->setMinimumSize(rounded(style.minimumContent.width), rounded(style.minimumContent.height));
    // Centred at the initial size; the content size then grows it from its bottom left corner, which
    // stays where the centring put it.
    const QRect room = roomAround(
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().center() : QPoint());
    const QSize initial(rounded(style.initialContent.width), rounded(style.initialContent.height));
    const QSize content(rounded(style.content.width), rounded(style.content.height));
    const QPoint centred = room.center() - QPoint(initial.width() / 2, initial.height() / 2);
    const int bottom = centred.y() + initial.height();
    window_->setGeometry(centred.x(), std::max(room.top(), bottom - content.height()), content.width(),
                         content.height());
    if (!style.resizable) window_->setFixedSize(content);
    window_->installEventFilter(this);
    if (style.closable) {
        // Control-W closes the window, as it closes a window in the applications of this desktop.
        auto* closing = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window_);
        QObject::connect(closing, &QShortcut::activated, this, [this] { close(); });
    }
}

QtStandardWindow::~QtStandardWindow() {
    host_.hide();
    delete window_.data();
}

void QtStandardWindow::orderFront() {
    // A Wayland compositor lets no program raise its own window, and grants activation only to a token
    // it gave (XDG_ACTIVATION_TOKEN, which Qt hands over at activateWindow) where it offers the
    // protocol at all. What compositors do (weston, sway) is put a newly mapped window in front: a shown
    // window that is not the active one is mapped again.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && window_->isVisible() && !window_->isActiveWindow()) window_->hide();
    if (!host_.isVisible()) host_.show(root_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtStandardWindow::close() {
    if (window_) window_->close();
}

bool QtStandardWindow::isVisible() const {
    return window_ && window_->isVisible();
}

bool QtStandardWindow::eventFilter(QObject* watched, QEvent* event) {
    // Closing only hides the window; its view disappears until the window is shown again.
    QWidget* window = window_.data();
    if (window && watched == window && event->type() == QEvent::Hide && !window->isMinimized()) host_.hide();
    return false;
}

// --- The factory ---

void QtViewWindows::prepare() {
    const QFontMetricsF metrics(toQFont(Font{kDefaultFontSize, Weight::regular, Design::standard}));
    (void)metrics.horizontalAdvance(QStringLiteral("Quietcurtain"));
    QMenuBar bar;
    (void)bar.sizeHint();
}

std::unique_ptr<PopoverWindow> QtViewWindows::makePopover(Component& root) {
    auto popover = std::make_unique<QtPopoverWindow>(root, runLoop_, appearance_);
    if (windowMade) windowMade(*popover->window(), false);
    return popover;
}

std::unique_ptr<StandardWindow> QtViewWindows::makeWindow(Component& root, const WindowStyle& style) {
    auto window = std::make_unique<QtStandardWindow>(root, runLoop_, appearance_, style);
    if (windowMade) windowMade(*window->window(), true);
    return window;
}

} // namespace qc
