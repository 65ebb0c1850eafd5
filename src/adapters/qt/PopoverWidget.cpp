#include "adapters/qt/PopoverWidget.h"

#include "adapters/qt/Layouts.h"

#include <QBoxLayout>
#include <QScreen>
#include <algorithm>

namespace qc {

namespace {
// The room between the anchor and the popup, where the arrow would be.
constexpr int kGap = 6;
} // namespace

// PopoverPopup

PopoverPopup::PopoverPopup(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), contentLayout_(new QVBoxLayout(this)) {
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    contentLayout_->setSizeConstraint(QLayout::SetFixedSize);
    // Palette and font come from the view that presents it, as for any view inside that one.
    setAttribute(Qt::WA_WindowPropagation);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
}

void PopoverPopup::present(const QRect& geometry) {
    setGeometry(geometry);
    if (!isVisible()) show();
}

void PopoverPopup::withdraw() {
    if (!isVisible()) return;
    withdrawing_ = true;
    hide();
    withdrawing_ = false;
}

void PopoverPopup::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Closed by the user (a click outside, Escape) rather than by its presenter.
    if (!withdrawing_ && onDismiss_) {
        auto dismiss = onDismiss_; // the handler may replace itself
        dismiss();
    }
}

// PopoverAnchorWidget

PopoverAnchorWidget::PopoverAnchorWidget(QWidget* parent)
    : QWidget(parent), anchorLayout_(new LayerLayout(this)), popup_(new PopoverPopup(this)) {}

void PopoverAnchorWidget::setBackground(const QColor& color) {
    QPalette palette = popup_->palette();
    if (palette.color(QPalette::Window) == color) return;
    palette.setColor(QPalette::Window, color);
    popup_->setPalette(palette);
}

void PopoverAnchorWidget::setPresented(bool presented) {
    presented_ = presented;
    sync();
}

QRect PopoverAnchorWidget::popupGeometry(const QSize& content) const {
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    QPoint at;
    switch (edge_) {
    case Edges::leading:
        at = {anchor.left() - kGap - content.width(), anchor.center().y() - content.height() / 2};
        break;
    case Edges::trailing:
        at = {anchor.right() + 1 + kGap, anchor.center().y() - content.height() / 2};
        break;
    case Edges::bottom:
        at = {anchor.center().x() - content.width() / 2, anchor.bottom() + 1 + kGap};
        break;
    default:
        at = {anchor.center().x() - content.width() / 2, anchor.top() - kGap - content.height()};
        break;
    }
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - content.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - content.height())));
    }
    return {at, content};
}

void PopoverAnchorWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sync();
}

void PopoverAnchorWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    sync();
}

void PopoverAnchorWidget::sync() {
    // A popover belongs to its anchor: it shows only while the anchor is on screen.
    if (!presented_ || !isVisible()) {
        popup_->withdraw();
        return;
    }
    popup_->adjustSize();
    popup_->present(popupGeometry(popup_->sizeHint()));
}

} // namespace qc
