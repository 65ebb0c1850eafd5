#include "adapters/qt/QtWindowServer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace qc {

namespace {

// The y of the primary screen's bottom edge in Qt's coordinates: the line y = 0 of screen coordinates.
int baseline() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().top() + primary->geometry().height() : 0;
}

int originX() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().left() : 0;
}

ScreenInfo infoOf(const QScreen& screen) {
    return ScreenInfo{toScreenRect(screen.geometry()), toScreenRect(screen.availableGeometry())};
}

} // namespace

ScreenRect toScreenRect(const QRect& rect) {
    return ScreenRect{static_cast<double>(rect.left() - originX()),
                      static_cast<double>(baseline() - (rect.top() + rect.height())),
                      static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

QRect toQtRect(const ScreenRect& rect) {
    const int x = static_cast<int>(std::lround(rect.x)) + originX();
    const int height = static_cast<int>(std::lround(rect.height));
    const int y = baseline() - static_cast<int>(std::lround(rect.y)) - height;
    return QRect(x, y, static_cast<int>(std::lround(rect.width)), height);
}

ScreenPoint toScreenPoint(const QPoint& point) {
    return ScreenPoint{static_cast<double>(point.x() - originX()),
                       static_cast<double>(baseline() - point.y())};
}

QtWindowServer::QtWindowServer() {
    auto* app = qGuiApp;
    if (!app) return;
    auto changed = [this](QScreen*) { screenParametersChanged.emit(); };
    QObject::connect(app, &QGuiApplication::screenAdded, &context_, changed);
    QObject::connect(app, &QGuiApplication::screenRemoved, &context_, changed);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, &context_, changed);
}

ScreenPoint QtWindowServer::mouseLocation() const {
    return toScreenPoint(QCursor::pos());
}

std::vector<ScreenInfo> QtWindowServer::screens() const {
    std::vector<ScreenInfo> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) out.push_back(infoOf(*primary));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) out.push_back(infoOf(*screen));
    }
    return out;
}

std::optional<ScreenInfo> QtWindowServer::mainScreen() const {
    if (const QWindow* focused = QGuiApplication::focusWindow(); focused && focused->screen())
        return infoOf(*focused->screen());
    if (const QScreen* primary = QGuiApplication::primaryScreen()) return infoOf(*primary);
    return std::nullopt;
}

} // namespace qc
