#pragma once

#include "kit/Geometry.h"
#include "kit/Modifiers.h"

#include <QLayout>
#include <optional>
#include <vector>

namespace qc {

// Which dimensions a view grows in when offered more room than it asks for: spacers along their stack,
// shapes, scroll areas, frames with a maximum. The rest keep their preferred size and are aligned.
struct Flex {
    bool horizontal = false;
    bool vertical = false;

    bool operator==(const Flex&) const = default;
    Flex operator|(Flex other) const { return {horizontal || other.horizontal, vertical || other.vertical}; }
};

// The alignment flags of a layout item: a flexible dimension fills its room (no flag), the other one
// keeps the preferred size and sits by alignment.
Qt::Alignment toQtAlignment(const Alignment& alignment, Flex flex);

// Size policies that make a Qt layout treat a widget as the kit would: flexible dimensions expand, fixed
// ones never grow past their preferred size (they may shrink: text wraps or truncates), and a widget
// whose height follows its width keeps a growable height so that wrapping is never cut.
void applyFlex(QWidget& widget, Flex flex, bool fixedWidth = false, bool fixedHeight = false);

// Base of our single-purpose layouts: owns its items, skips hidden ones, and remembers its sizes until
// it is invalidated (Qt asks for them many times per layout pass, and nested views would otherwise
// measure their whole subtree each time).
class ItemsLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~ItemsLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    void invalidate() override;

    QSize sizeHint() const final;
    QSize minimumSize() const final;
    int heightForWidth(int width) const final;

    // Replaces the widgets laid out, keeping the items of widgets that stay (and their order as given).
    void setWidgets(const std::vector<QWidget*>& widgets);
    QWidget* widgetAt(int index) const;
    void setItemAlignment(int index, Qt::Alignment alignment);

protected:
    virtual QSize computeSizeHint() const = 0;
    virtual QSize computeMinimumSize() const = 0;
    virtual int computeHeightForWidth(int width) const = 0;

    // The items shown, in order.
    std::vector<QLayoutItem*> shownItems() const;
    std::vector<QLayoutItem*> items_;

private:
    mutable std::optional<QSize> sizeHint_;
    mutable std::optional<QSize> minimumSize_;
    mutable std::vector<std::pair<int, int>> heights_; // (width, height), the last few asked for
};

// One widget inside padding, or inside a frame (fixed, minimum and maximum sizes, content aligned).
class InsetLayout final : public ItemsLayout {
public:
    explicit InsetLayout(QWidget* parent);

    void setPadding(const EdgeInsets& insets);
    void setFrame(std::optional<Frame> frame);
    // How the content behaves; it decides alignment within the frame or padding.
    void setContentFlex(Flex flex);

    QSize maximumSize() const override;
    bool hasHeightForWidth() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

protected:
    QSize computeSizeHint() const override;
    QSize computeMinimumSize() const override;
    int computeHeightForWidth(int width) const override;

private:
    QLayoutItem* content() const;
    QMargins margins() const;
    int contentWidthFor(int width) const;

    EdgeInsets padding_{};
    std::optional<Frame> frame_;
    Flex contentFlex_;
};

// Widgets layered in one rectangle, each aligned there (layered stacks, backgrounds and overlays). The
// size is the largest of all, or, with a sizing index, that one widget's (a background is as large as
// the view it is behind).
class LayerLayout final : public ItemsLayout {
public:
    explicit LayerLayout(QWidget* parent);

    void setSizingIndex(std::optional<int> index);

    bool hasHeightForWidth() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

protected:
    QSize computeSizeHint() const override;
    QSize computeMinimumSize() const override;
    int computeHeightForWidth(int width) const override;

private:
    std::vector<QLayoutItem*> sizingItems() const;
    std::optional<int> sizingIndex_;
};

// Widgets in rows that wrap at the available width.
class FlowItemsLayout final : public ItemsLayout {
public:
    explicit FlowItemsLayout(QWidget* parent);

    void setGap(int gap);

    bool hasHeightForWidth() const override { return true; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

protected:
    QSize computeSizeHint() const override;
    QSize computeMinimumSize() const override;
    int computeHeightForWidth(int width) const override;

private:
    int arrange(const QRect& rect, bool apply) const;
    int gap_ = 8;
};

} // namespace qc
