#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>

class QBoxLayout;

namespace qc {

// The window a sheet's content is shown in: a dialog modal to the window of the view that presents it.
// Escape and the window's close button report a dismissal instead of closing it themselves; whether it
// shows is the presenter's to say.
class SheetDialog final : public QDialog {
    Q_OBJECT

public:
    explicit SheetDialog(QWidget* parent);
    void setOnDismiss(std::function<void()> onDismiss) { onDismiss_ = std::move(onDismiss); }
    QBoxLayout& contentLayout() { return *contentLayout_; }

    void reject() override;

private:
    QBoxLayout* contentLayout_;
    std::function<void()> onDismiss_;
};

// Holds a sheet's place in the presenting view, taking no room there, and shows the sheet's content in
// a SheetDialog while presented and while the view itself is shown. The dialog belongs to this widget and
// goes with it.
class SheetWidget final : public QWidget {
    Q_OBJECT

public:
    explicit SheetWidget(QWidget* parent = nullptr);

    void setPresented(bool presented);
    bool presented() const { return presented_; }
    void setOnDismiss(std::function<void()> onDismiss) { dialog_->setOnDismiss(std::move(onDismiss)); }
    // The window colour the sheet is drawn on.
    void setBackground(const QColor& color);
    SheetDialog& dialog() { return *dialog_; }
    QBoxLayout& contentLayout() { return dialog_->contentLayout(); }

    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sync();

    SheetDialog* dialog_;
    bool presented_ = false;
};

} // namespace qc
