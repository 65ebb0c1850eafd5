#pragma once

#include "platform/WindowServer.h"

#include <QObject>
#include <QPoint>
#include <QRect>

namespace qc {

// Screens and the pointer as Qt sees them. Screen coordinates have their origin at the bottom left of
// the primary screen with y growing upwards; Qt's have it at the top left with y growing downwards.
class QtWindowServer final : public WindowServer {
public:
    QtWindowServer();

    ScreenPoint mouseLocation() const override;
    // The primary screen first, then the others in Qt's order.
    std::vector<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;

private:
    QObject context_; // the screen signals' connections end with this object
};

// Conversions between Qt's global coordinates and screen coordinates.
ScreenRect toScreenRect(const QRect& rect);
QRect toQtRect(const ScreenRect& rect);
ScreenPoint toScreenPoint(const QPoint& point);

} // namespace qc
