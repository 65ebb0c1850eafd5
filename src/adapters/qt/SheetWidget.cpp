#include "adapters/qt/SheetWidget.h"

#include <QBoxLayout>

namespace qc {

// SheetDialog

SheetDialog::SheetDialog(QWidget* parent) : QDialog(parent), contentLayout_(new QVBoxLayout(this)) {
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    // The sheet is as large as its content asks to be.
    contentLayout_->setSizeConstraint(QLayout::SetFixedSize);
    // Palette and font come from the view that presents it, as for any view inside that one.
    setAttribute(Qt::WA_WindowPropagation);
    setAutoFillBackground(true);
    setWindowModality(Qt::WindowModal);
}

void SheetDialog::reject() {
    if (onDismiss_) {
        auto dismiss = onDismiss_; // the handler may replace itself
        dismiss();
    }
}

// SheetWidget

SheetWidget::SheetWidget(QWidget* parent) : QWidget(parent), dialog_(new SheetDialog(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SheetWidget::setPresented(bool presented) {
    if (presented_ == presented) return;
    presented_ = presented;
    sync();
}

void SheetWidget::setBackground(const QColor& color) {
    QPalette palette = dialog_->palette();
    if (palette.color(QPalette::Window) == color) return;
    palette.setColor(QPalette::Window, color);
    dialog_->setPalette(palette);
}

void SheetWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sync();
}

void SheetWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    sync();
}

void SheetWidget::sync() {
    // A sheet is attached to a window: it shows only while the view presenting it is on screen.
    const bool shown = presented_ && isVisible();
    if (shown == dialog_->isVisible()) return;
    if (shown) {
        dialog_->adjustSize();
        dialog_->show();
    } else {
        dialog_->hide();
    }
}

} // namespace qc
