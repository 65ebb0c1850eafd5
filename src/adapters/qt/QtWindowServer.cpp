/*
 * Answers questions about screens and the pointer from Qt's live state, and turns changes in Qt's
 * screen setup into one screenParametersChanged signal. Nothing is cached: each query reads the
 * primary screen's geometry again and flips Qt's rectangles against it, so results taken before a
 * layout change may not match later ones. The free functions at the end apply the same flip for
 * callers that hold no server.
 */
#include "adapters/qt/QtWindowServer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace qc {

QtWindowServer::QtWindowServer() : context_(std::make_unique<QObject>()) {
    auto changed = [this] { screenParametersChanged.emit(); };
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context_.get(),
                     [this, changed](QScreen* screen) {
                         // A screen plugged in later needs its own geometry connections, or its
                         // later resizes would go unannounced.
                         watch(screen);
                         changed();
                     });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context_.get(), changed);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, context_.get(), changed);
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
}

// Destroying context_ cuts the connections, whose lambdas hold a bare this.
QtWindowServer::~QtWindowServer() = default;

// Call once per screen: a second call would connect again and emit twice for each change.
void QtWindowServer::watch(QScreen* screen) {
    auto changed = [this] { screenParametersChanged.emit(); };
    QObject::connect(screen, &QScreen::geometryChanged, context_.get(), changed);
    QObject::connect(screen, &QScreen::availableGeometryChanged, context_.get(), changed);
}

QRect QtWindowServer::mainGeometry() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

ScreenRect QtWindowServer::toScreenRect(const QRect& rect, const QRect& main) {
    // The result's y is the gap between the two bottom edges. With main at 0,0 sized 1920x1080, a
    // rect at 100,200 sized 300x400 gets y = 1080 - 600 = 480.
    return ScreenRect{static_cast<double>(rect.x() - main.x()),
                      static_cast<double>((main.y() + main.height()) - (rect.y() + rect.height())),
                      static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

QRect QtWindowServer::toQtRect(const ScreenRect& rect, const QRect& main) {
    const int width = static_cast<int>(std::lround(rect.width));
    const int height = static_cast<int>(std::lround(rect.height));
    const int x = static_cast<int>(std::lround(rect.x)) + main.x();
    // Uses the height already rounded, so the flip undoes toScreenRect exactly for whole numbers:
    // 1080 - 480 - 400 gives back 200.
    const int y = main.y() + main.height() - static_cast<int>(std::lround(rect.y)) - height;
    return QRect(x, y, width, height);
}

std::uint32_t QtWindowServer::displayNumber(const QScreen& screen) {
    // FNV-1a over the connector's name: the same output keeps its number, whatever the order of screens.
    std::uint32_t hash = 2166136261u;
    for (const char c : screen.name().toUtf8()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // Zero is never returned; a hash of 0 becomes 1.
    return hash == 0 ? 1 : hash;
}

ScreenInfo QtWindowServer::describe(const QScreen& screen, const QRect& main) {
    return ScreenInfo{toScreenRect(screen.geometry(), main), toScreenRect(screen.availableGeometry(), main),
                      displayNumber(screen)};
}

ScreenPoint QtWindowServer::mouseLocation() const {
    const QRect main = mainGeometry();
    const QPoint p = QCursor::pos();
    // A point is the bottom-left corner of the pixel it names.
    return ScreenPoint{static_cast<double>(p.x() - main.x()),
                       static_cast<double>(main.y() + main.height() - p.y() - 1)};
}

std::vector<ScreenInfo> QtWindowServer::screens() const {
    const QRect main = mainGeometry();
    std::vector<ScreenInfo> out;
    // The primary screen first, as the platform lists the main display first.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) out.push_back(describe(*primary, main));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) out.push_back(describe(*screen, main));
    }
    return out;
}

// Prefers the screen of the window with keyboard focus, then the primary one. Coordinates are
// still measured from the primary screen, so the origin may lie elsewhere than on the screen
// returned.
std::optional<ScreenInfo> QtWindowServer::mainScreen() const {
    const QScreen* screen = nullptr;
    if (const QWindow* focus = QGuiApplication::focusWindow()) screen = focus->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return describe(*screen, mainGeometry());
}

bool QtWindowServer::readOnScreenWindows(std::vector<WindowInfo>& into,
                                         bool /*excludeDesktopElements*/) const {
    // Drops whatever the caller's vector held; true with an empty list means the read succeeded.
    into.clear();
    return true;
}

int QtWindowServer::windowLevel(DesktopLevel level) const {
    return level == DesktopLevel::wallpaper ? wallpaperLevel : iconLevel;
}

ScreenRect toScreenRect(const QRect& rect) {
    return QtWindowServer::toScreenRect(rect, QtWindowServer::mainGeometry());
}

QRect toQtRect(const ScreenRect& rect) {
    return QtWindowServer::toQtRect(rect, QtWindowServer::mainGeometry());
}

ScreenPoint toScreenPoint(const QPoint& point) {
    // The 1x1 rectangle stands for the pixel, so y comes out one less than a bare flip, matching
    // mouseLocation: Qt's y 0 on a 1080-high main screen at 0,0 gives 1079.
    const ScreenRect r = toScreenRect(QRect(point, QSize(1, 1)));
    return ScreenPoint{r.x, r.y};
}

} // namespace qc
