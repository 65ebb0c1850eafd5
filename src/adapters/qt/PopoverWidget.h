#pragma once

#include "kit/Geometry.h"

#include <QFrame>
#include <QWidget>
#include <functional>

class QBoxLayout;

namespace qc {

class LayerLayout;

// The window a popover's content is shown in: a transient popup that closes when the user clicks
// outside it or presses Escape, and reports that as a dismissal. Whether it shows is its presenter's to
// say (PopoverAnchorWidget).
class PopoverPopup final : public QFrame {
    Q_OBJECT

public:
    explicit PopoverPopup(QWidget* parent);
    void setOnDismiss(std::function<void()> onDismiss) { onDismiss_ = std::move(onDismiss); }
    QBoxLayout& contentLayout() { return *contentLayout_; }
    // Shows or hides it for the presenter: hiding this way is no dismissal.
    void present(const QRect& geometry);
    void withdraw();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QBoxLayout* contentLayout_;
    std::function<void()> onDismiss_;
    bool withdrawing_ = false;
};

// Holds a popover's anchor in place (laid out like any view) and shows the content in a PopoverPopup
// beside it, on the anchor's arrow edge, while presented and while the anchor itself is on screen.
class PopoverAnchorWidget final : public QWidget {
    Q_OBJECT

public:
    explicit PopoverAnchorWidget(QWidget* parent = nullptr);

    LayerLayout& anchorLayout() { return *anchorLayout_; }
    QBoxLayout& contentLayout() { return popup_->contentLayout(); }
    PopoverPopup& popup() { return *popup_; }
    void setOnDismiss(std::function<void()> onDismiss) { popup_->setOnDismiss(std::move(onDismiss)); }
    void setArrowEdge(Edges edge) { edge_ = edge; }
    void setBackground(const QColor& color);
    void setPresented(bool presented);
    bool presented() const { return presented_; }

    // Where the popup goes for a content of that size: beyond the anchor's arrow edge, centred on it,
    // kept on the anchor's screen.
    QRect popupGeometry(const QSize& content) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sync();

    LayerLayout* anchorLayout_;
    PopoverPopup* popup_;
    Edges edge_ = Edges::top;
    bool presented_ = false;
};

} // namespace qc
