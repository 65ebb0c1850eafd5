#include "adapters/qt/QtStatusItem.h"

#include "adapters/qt/DeferredIcon.h"
#include "adapters/qt/QtFonts.h"
#include "adapters/qt/QtWindowServer.h"
#include "adapters/qt/Symbols.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <cmath>

namespace qc {

namespace {
constexpr int kSide = 18;            // the shield, in points
constexpr int kNominalTraySide = 22; // the frame assumed for a tray that gives none
} // namespace

QtStatusItem::QtStatusItem() {
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &context_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
                             return;
                         lastClick_ = QCursor::pos();
                         clicked.emit();
                     });
    // Shown whether or not the desktop has a tray now: Qt docks the icon in a tray that appears later
    // (a login item starts before the panel) and again in one that restarts.
    redraw();
    tray_.show();
}

QtStatusItem::~QtStatusItem() {
    tray_.hide();
}

bool QtStatusItem::isVisible() const {
    return tray_.isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

std::optional<ScreenRect> QtStatusItem::buttonWindowFrame() const {
    if (!isVisible()) return std::nullopt;
    const QRect geometry = tray_.geometry();
    if (geometry.isValid() && !geometry.isEmpty()) return toScreenRect(geometry);
    if (lastClick_) {
        return toScreenRect(QRect(lastClick_->x() - kNominalTraySide / 2,
                                  lastClick_->y() - kNominalTraySide / 2, kNominalTraySide,
                                  kNominalTraySide));
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    const QRect screen = primary->geometry();
    return toScreenRect(
        QRect(screen.right() - 2 * kNominalTraySide, screen.top(), kNominalTraySide, kNominalTraySide));
}

void QtStatusItem::setImage(const StatusIcon& icon) {
    icon_ = icon;
    redraw();
}

void QtStatusItem::setTitle(const std::string& title) {
    title_ = title;
    redraw();
}

void QtStatusItem::setToolTip(const std::string& text) {
    tray_.setToolTip(QString::fromStdString(text));
}

namespace {

// The ink's outline: a ring of the opposite lightness around every stroke, so that the shield and the
// countdown stand out on a panel of any colour (the tray does not say which it has).
QImage outlined(const QImage& drawing, const QColor& ink) {
    const QColor ring = ink.lightness() < 128 ? QColor(255, 255, 255, 220) : QColor(0, 0, 0, 200);
    QImage mask(drawing.size(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(1);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        QImage plain = drawing;
        plain.setDevicePixelRatio(1);
        // One point around, at the picture's pixel ratio.
        const int reach = std::max(1, static_cast<int>(std::lround(drawing.devicePixelRatio())));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (dx * dx + dy * dy <= reach * reach + 1) painter.drawImage(QPoint(dx, dy), plain);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(mask.rect(), ring);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPoint(0, 0), plain);
    }
    mask.setDevicePixelRatio(drawing.devicePixelRatio());
    return mask;
}

} // namespace

QImage QtStatusItem::picture(bool active, const std::string& title, const QColor& ink, qreal pixelRatio) {
    const QFont titleFont = toQFont(Font{11, Weight::medium});
    const QString text = QString::fromStdString(title);
    const qreal textWidth = text.isEmpty() ? 0 : QFontMetricsF(titleFont).horizontalAdvance(text);
    const int width = kSide + static_cast<int>(std::ceil(textWidth));
    QImage image(QSize(static_cast<int>(std::lround(width * pixelRatio)),
                       static_cast<int>(std::lround(kSide * pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF shield(0, 0, kSide, kSide);
    Symbols::paint(painter, shield, active ? QStringLiteral("shield.fill") : QStringLiteral("shield"), ink,
                   Weight::regular);
    // The letter sits one point above the centre; on the filled shield it is cut out of it.
    QFont letterFont = toQFont(Font{active ? 11.0 : 9.0, Weight::black});
    const QFontMetricsF letter(letterFont);
    const QString q = QStringLiteral("Q");
    const QRectF bounds = letter.tightBoundingRect(q);
    const QPointF origin((kSide - bounds.width()) / 2 - bounds.left(),
                         (kSide - bounds.height()) / 2 - bounds.top() - 1);
    painter.setFont(letterFont);
    if (active) painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(active ? QColor(Qt::black) : ink);
    painter.drawText(origin, q);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!text.isEmpty()) {
        painter.setFont(titleFont);
        painter.setPen(ink);
        painter.drawText(QRectF(kSide, 0, textWidth + 1, kSide), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    painter.end();
    return outlined(image, ink);
}

void QtStatusItem::redraw() {
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    const bool active = icon_ && icon_->active;
    // The launch sets the image the item was made with, and the badge sets its image and title again
    // on every change of state: a picture is drawn only when it would look different.
    Drawn drawing{active, title_, ink.rgba()};
    if (drawn_ == drawing) return;
    // Drawn when the tray first shows it: where the desktop has no tray (yet), nothing is drawn, and
    // the first window does not wait for the picture's faces and shield.
    tray_.setIcon(deferredIcon(
        [active, title = title_, ink] { return QIcon(QPixmap::fromImage(picture(active, title, ink))); }));
    drawn_ = std::move(drawing);
}

} // namespace qc
