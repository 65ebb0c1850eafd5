#pragma once

#include "platform/WindowServer.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>

class QScreen;

namespace qc {

// The window server as Qt sees it: the screens, the pointer and screen changes. Other applications'
// windows are not visible through Qt; until an X11 adapter lists them, the window list is empty (never
// absent), and Space changes and display sleep are not reported.
//
// Qt measures from the top left of the virtual desktop, y down; screen coordinates start at the bottom
// left of the main (primary) screen, y up. A QGuiApplication must exist.
class QtWindowServer final : public WindowServer {
public:
    // The levels given to the desktop's own parts. Qt can only keep windows below, among or above
    // ordinary ones, so the values only need to lie below every level a cover uses (-1); panels keep
    // their order within the lower band themselves (QtPanels).
    static constexpr int wallpaperLevel = -20;
    static constexpr int iconLevel = -10;

    QtWindowServer();
    ~QtWindowServer() override;
    QtWindowServer(const QtWindowServer&) = delete;
    QtWindowServer& operator=(const QtWindowServer&) = delete;

    ScreenPoint mouseLocation() const override;
    std::vector<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    bool readOnScreenWindows(std::vector<WindowInfo>& into, bool excludeDesktopElements) const override;
    int windowLevel(DesktopLevel level) const override;
    bool isDisplayAsleep() const override { return false; }

    // A Qt rectangle in screen coordinates, and back, against the main screen's geometry.
    static ScreenRect toScreenRect(const QRect& rect, const QRect& mainGeometry);
    static QRect toQtRect(const ScreenRect& rect, const QRect& mainGeometry);
    // The main screen's geometry; empty when there is no screen.
    static QRect mainGeometry();
    // A number that names the screen's connector (its name) across launches and layout changes.
    static std::uint32_t displayNumber(const QScreen& screen);
    static ScreenInfo describe(const QScreen& screen, const QRect& mainGeometry);

private:
    void watch(QScreen* screen);

    // Every connection made to Qt lives as long as this context.
    std::unique_ptr<QObject> context_;
};

// Conversions between Qt's global coordinates and screen coordinates, against the current main screen.
ScreenRect toScreenRect(const QRect& rect);
QRect toQtRect(const ScreenRect& rect);
ScreenPoint toScreenPoint(const QPoint& point);

} // namespace qc
