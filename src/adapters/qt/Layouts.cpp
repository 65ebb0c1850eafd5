/*
 * Sizes and places the widgets of wrapped, layered and flowing views. ItemsLayout owns the layout
 * items and caches the size hint, minimum size and heights for recent widths; its subclasses
 * compute these and place the items in setGeometry(). A setter that changes an input must end in
 * invalidate(), or the cached sizes go stale. Items that report themselves empty, such as those of
 * hidden widgets, are kept in the list but take no part in sizing or placing. Heights are measured
 * at the width an item will be given, so measuring and placing have to follow the same rules.
 */
#include "adapters/qt/Layouts.h"

#include "kit/FlowPlacement.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>
#include <cmath>

namespace qc {

namespace {

// Rounds to the nearest pixel, halves away from zero: 2.5 becomes 3.
int px(double points) {
    return static_cast<int>(std::lround(points));
}

// The maximum is applied last and so wins over a larger minimum: 50 with a minimum of 100 and a
// maximum of 80 gives 80. An infinite maximum sets no bound and must not reach px(), as it has no
// integer value.
int clampDimension(int value, const std::optional<double>& minimum, const std::optional<double>& maximum) {
    if (minimum) value = std::max(value, px(*minimum));
    if (maximum && std::isfinite(*maximum)) value = std::min(value, px(*maximum));
    return value;
}

// A frame's own flexibility in one dimension: a fixed length never grows, a maximum makes it grow up
// to that maximum, and otherwise it follows its content.
bool frameFlex(const std::optional<double>& fixed, const std::optional<double>& maximum, bool content) {
    if (fixed) return false;
    if (maximum) return true;
    return content;
}

} // namespace

// An axis that flexes gets no flag, and Qt then stretches the item over the whole cell; with a
// flag the item takes at most its size hint. Centre alignment with horizontal flex thus gives
// AlignVCenter alone. Text baselines are approximated by the top and bottom edges.
Qt::Alignment toQtAlignment(const Alignment& alignment, Flex flex) {
    Qt::Alignment flags;
    if (!flex.horizontal) {
        switch (alignment.horizontal) {
        case HAlign::leading:
            flags |= Qt::AlignLeft;
            break;
        case HAlign::center:
            flags |= Qt::AlignHCenter;
            break;
        case HAlign::trailing:
            flags |= Qt::AlignRight;
            break;
        }
    }
    if (!flex.vertical) {
        switch (alignment.vertical) {
        case VAlign::top:
        case VAlign::firstTextBaseline:
            flags |= Qt::AlignTop;
            break;
        case VAlign::center:
            flags |= Qt::AlignVCenter;
            break;
        case VAlign::bottom:
        case VAlign::lastTextBaseline:
            flags |= Qt::AlignBottom;
            break;
        }
    }
    return flags;
}

// A fixed length wins over flex on its axis. Starting from the widget's present policy keeps its
// other settings, such as height-for-width. Without flex, Maximum holds the width to the hint,
// while Preferred still lets the height stretch.
void applyFlex(QWidget& widget, Flex flex, bool fixedWidth, bool fixedHeight) {
    QSizePolicy policy = widget.sizePolicy();
    policy.setHorizontalPolicy(fixedWidth        ? QSizePolicy::Fixed
                               : flex.horizontal ? QSizePolicy::Expanding
                                                 : QSizePolicy::Maximum);
    policy.setVerticalPolicy(fixedHeight     ? QSizePolicy::Fixed
                             : flex.vertical ? QSizePolicy::Expanding
                                             : QSizePolicy::Preferred);
    if (policy != widget.sizePolicy()) widget.setSizePolicy(policy);
}

// ItemsLayout

ItemsLayout::~ItemsLayout() {
    // Deletes the items only: a QWidgetItem does not own its widget.
    for (QLayoutItem* item : items_)
        delete item;
}

void ItemsLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

QLayoutItem* ItemsLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// Ownership of the item passes to the caller. An index out of range gives null, which is how Qt's
// loops that empty a layout know to stop.
QLayoutItem* ItemsLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

// The one place where cached sizes are dropped; Qt also calls it when a child's geometry needs
// change.
void ItemsLayout::invalidate() {
    sizeHint_.reset();
    minimumSize_.reset();
    heights_.clear();
    QLayout::invalidate();
}

QSize ItemsLayout::sizeHint() const {
    if (!sizeHint_) sizeHint_ = computeSizeHint();
    return *sizeHint_;
}

QSize ItemsLayout::minimumSize() const {
    if (!minimumSize_) minimumSize_ = computeMinimumSize();
    return *minimumSize_;
}

// Qt may ask about several widths in one layout pass, so up to four answers are kept. A fifth
// width pushes out the oldest: after 100, 200, 300 and 400, asking for 500 forgets 100.
int ItemsLayout::heightForWidth(int width) const {
    for (const auto& [w, h] : heights_) {
        if (w == width) return h;
    }
    const int height = computeHeightForWidth(width);
    if (heights_.size() >= 4) heights_.erase(heights_.begin());
    heights_.emplace_back(width, height);
    return height;
}

// Makes the list match the given widgets in order, reusing the items of those that stay, along
// with their alignment. From A, B, C to C, A, D, the items of C and A are moved, D gets a new one
// and B's is deleted; B's widget itself is not deleted here.
void ItemsLayout::setWidgets(const std::vector<QWidget*>& widgets) {
    bool same = widgets.size() == items_.size();
    for (std::size_t i = 0; same && i < widgets.size(); ++i)
        same = items_[i]->widget() == widgets[i];
    if (same) return;

    std::vector<QLayoutItem*> next;
    for (QWidget* widget : widgets) {
        // Reused slots are set to null, so the search has to skip them, and the deletion below
        // touches only the items left over.
        auto found = std::find_if(items_.begin(), items_.end(),
                                  [widget](QLayoutItem* item) { return item && item->widget() == widget; });
        if (found != items_.end()) {
            next.push_back(*found);
            *found = nullptr;
        } else {
            // Makes the widget a child of the layout's own widget, as Qt requires of managed
            // widgets, and takes it out of a layout that held it before.
            addChildWidget(widget);
            next.push_back(new QWidgetItem(widget));
        }
    }
    for (QLayoutItem* left : items_)
        delete left;
    items_ = std::move(next);
    invalidate();
}

QWidget* ItemsLayout::widgetAt(int index) const {
    QLayoutItem* item = itemAt(index);
    return item ? item->widget() : nullptr;
}

void ItemsLayout::setItemAlignment(int index, Qt::Alignment alignment) {
    QLayoutItem* item = itemAt(index);
    if (!item || item->alignment() == alignment) return;
    item->setAlignment(alignment);
    // Alignment affects sizes too: LayerLayout measures an aligned item at its hinted width.
    invalidate();
}

std::vector<QLayoutItem*> ItemsLayout::shownItems() const {
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) shown.push_back(item);
    }
    return shown;
}

// InsetLayout

InsetLayout::InsetLayout(QWidget* parent) : ItemsLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetDefaultConstraint);
}

void InsetLayout::setPadding(const EdgeInsets& insets) {
    if (padding_ == insets) return;
    padding_ = insets;
    invalidate();
}

void InsetLayout::setFrame(std::optional<Frame> frame) {
    // Compares field by field, so a field added to Frame must be added here as well, or a change
    // in it alone would be ignored.
    auto same = [](const std::optional<Frame>& a, const std::optional<Frame>& b) {
        if (a.has_value() != b.has_value()) return false;
        if (!a) return true;
        return a->width == b->width && a->height == b->height && a->minWidth == b->minWidth &&
               a->maxWidth == b->maxWidth && a->minHeight == b->minHeight && a->maxHeight == b->maxHeight &&
               a->alignment == b->alignment;
    };
    if (same(frame_, frame)) return;
    frame_ = frame;
    invalidate();
}

void InsetLayout::setContentFlex(Flex flex) {
    if (contentFlex_ == flex) return;
    contentFlex_ = flex;
    invalidate();
}

// Only the first item counts. With none, or a hidden one, the callers take a size of zero and the
// padding remains.
QLayoutItem* InsetLayout::content() const {
    return items_.empty() || items_.front()->isEmpty() ? nullptr : items_.front();
}

// Padding is kept apart from QLayout's own contents margins, which are zero, so it must be added
// in each size and removed in setGeometry().
QMargins InsetLayout::margins() const {
    return {px(padding_.leading), px(padding_.top), px(padding_.trailing), px(padding_.bottom)};
}

// Padding lies inside the frame: it is added to the content first, and a fixed frame length then
// replaces the sum.
QSize InsetLayout::computeSizeHint() const {
    const QMargins m = margins();
    QSize size = content() ? content()->sizeHint() : QSize(0, 0);
    size += QSize(m.left() + m.right(), m.top() + m.bottom());
    if (!frame_) return size;
    // A frame that may grow wide asks only for the least width its content takes: in a row it then gives
    // up room before its fixed neighbours do, and takes what they leave, as the kit lays out rows.
    const int contentWidth = frame_->maxWidth && content()
                                 ? content()->minimumSize().width() + m.left() + m.right()
                                 : size.width();
    // For content at least 40 wide with 8 of padding on both sides, a growing frame starts from
    // 56; a minimum width of 100 raises that to 100.
    const int width =
        frame_->width ? px(*frame_->width) : clampDimension(contentWidth, frame_->minWidth, frame_->maxWidth);
    int height = size.height();
    if (frame_->height) {
        height = px(*frame_->height);
    } else {
        // A frame narrower than the content's hint can make text wrap, so the height is asked for
        // at the framed width instead of taken from the hint.
        if (hasHeightForWidth()) height = heightForWidth(width);
        height = clampDimension(height, frame_->minHeight, frame_->maxHeight);
    }
    return {width, height};
}

QSize InsetLayout::computeMinimumSize() const {
    const QMargins m = margins();
    QSize size = content() ? content()->minimumSize() : QSize(0, 0);
    size += QSize(m.left() + m.right(), m.top() + m.bottom());
    if (!frame_) return size;
    // The frame's fixed or minimum length replaces the content's own minimum even when smaller:
    // content needing 50 in a frame with a minimum width of 30 reports 30.
    int width = frame_->width ? px(*frame_->width) : frame_->minWidth ? px(*frame_->minWidth) : size.width();
    int height = frame_->height      ? px(*frame_->height)
                 : frame_->minHeight ? px(*frame_->minHeight)
                                     : size.height();
    // The maximum caps what is left: content needing 50 under a maximum width of 40 reports 40.
    if (!frame_->width) width = clampDimension(width, std::nullopt, frame_->maxWidth);
    if (!frame_->height) height = clampDimension(height, std::nullopt, frame_->maxHeight);
    return {width, height};
}

// An axis with neither a fixed length nor a finite maximum stays at Qt's largest layout size,
// which means unbounded.
QSize InsetLayout::maximumSize() const {
    QSize size(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
    if (!frame_) return size;
    if (frame_->width) {
        size.setWidth(px(*frame_->width));
    } else if (frame_->maxWidth && std::isfinite(*frame_->maxWidth)) {
        size.setWidth(px(*frame_->maxWidth));
    }
    if (frame_->height) {
        size.setHeight(px(*frame_->height));
    } else if (frame_->maxHeight && std::isfinite(*frame_->maxHeight)) {
        size.setHeight(px(*frame_->maxHeight));
    }
    return size;
}

bool InsetLayout::hasHeightForWidth() const {
    // With a fixed height, the width no longer matters. computeSizeHint() and Qt both rely on this
    // answer before asking for a height.
    if (frame_ && frame_->height) return false;
    return content() && content()->hasHeightForWidth();
}

// Foretells the width setGeometry() will leave the content, so that its height is measured at the
// same one. For a width of 300, padding of 10 on both sides and a hint of 120, flexible content
// gets 280 and other content 120.
int InsetLayout::contentWidthFor(int width) const {
    const QMargins m = margins();
    const int inner = std::max(0, width - m.left() - m.right());
    if (!content() || contentFlex_.horizontal) return inner;
    return std::min(inner, content()->sizeHint().width());
}

int InsetLayout::computeHeightForWidth(int width) const {
    const QMargins m = margins();
    int height = content() ? content()->heightForWidth(contentWidthFor(width)) : 0;
    height += m.top() + m.bottom();
    if (frame_) height = clampDimension(height, frame_->minHeight, frame_->maxHeight);
    return height;
}

// A maximum lets the frame grow even around content that does not flex; the content then keeps its
// own size and is aligned within the larger frame.
Qt::Orientations InsetLayout::expandingDirections() const {
    Qt::Orientations directions;
    const bool horizontal = frame_ ? frameFlex(frame_->width, frame_->maxWidth, contentFlex_.horizontal)
                                   : contentFlex_.horizontal;
    const bool vertical =
        frame_ ? frameFlex(frame_->height, frame_->maxHeight, contentFlex_.vertical) : contentFlex_.vertical;
    if (horizontal) directions |= Qt::Horizontal;
    if (vertical) directions |= Qt::Vertical;
    return directions;
}

void InsetLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QLayoutItem* item = content();
    if (!item) return;
    const Alignment alignment = frame_ ? frame_->alignment : Alignment::center;
    // Set on the item directly, because setItemAlignment() would invalidate the layout while it is
    // being applied. It has to come before the item's setGeometry(), which reads it.
    item->setAlignment(toQtAlignment(alignment, contentFlex_));
    item->setGeometry(rect.marginsRemoved(margins()));
}

// LayerLayout

LayerLayout::LayerLayout(QWidget* parent) : ItemsLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

// With an index, that layer alone decides the size, as when a background must not enlarge its
// view; without one, all shown layers do.
void LayerLayout::setSizingIndex(std::optional<int> index) {
    if (sizingIndex_ == index) return;
    sizingIndex_ = index;
    invalidate();
}

std::vector<QLayoutItem*> LayerLayout::sizingItems() const {
    if (sizingIndex_) {
        QLayoutItem* item = itemAt(*sizingIndex_);
        if (item && !item->isEmpty()) return {item};
        // An index out of range or a hidden sizing layer gives no items, hence a size of zero,
        // rather than falling back to the other layers.
        return {};
    }
    return shownItems();
}

QSize LayerLayout::computeSizeHint() const {
    QSize size(0, 0);
    // Takes the larger value in each dimension separately: layers of 100 by 20 and 60 by 50 need
    // 100 by 50.
    for (QLayoutItem* item : sizingItems())
        size = size.expandedTo(item->sizeHint());
    return size;
}

QSize LayerLayout::computeMinimumSize() const {
    QSize size(0, 0);
    for (QLayoutItem* item : sizingItems())
        size = size.expandedTo(item->minimumSize());
    return size;
}

bool LayerLayout::hasHeightForWidth() const {
    const auto items = sizingItems();
    return std::any_of(items.begin(), items.end(),
                       [](QLayoutItem* item) { return item->hasHeightForWidth(); });
}

int LayerLayout::computeHeightForWidth(int width) const {
    int height = 0;
    for (QLayoutItem* item : sizingItems()) {
        // Such a layer needs its hinted height at any width, and still counts beside layers whose
        // text wraps.
        if (!item->hasHeightForWidth()) {
            height = std::max(height, item->sizeHint().height());
            continue;
        }
        // Without a horizontal flag the layer is stretched over the full width; with one it gets
        // at most its hint. At a width of 300, an aligned layer with a hint of 120 is measured at
        // 120, as it will be placed.
        const bool fills = !(item->alignment() & Qt::AlignHorizontal_Mask);
        const int itemWidth = fills ? width : std::min(width, item->sizeHint().width());
        height = std::max(height, item->heightForWidth(itemWidth));
    }
    return height;
}

Qt::Orientations LayerLayout::expandingDirections() const {
    Qt::Orientations directions;
    for (QLayoutItem* item : sizingItems())
        directions |= item->expandingDirections();
    return directions;
}

void LayerLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // The sizing layer does not limit this: each shown layer gets the whole rectangle, and its
    // item's alignment settles where it sits within it.
    for (QLayoutItem* item : shownItems())
        item->setGeometry(rect);
}

// FlowItemsLayout

FlowItemsLayout::FlowItemsLayout(QWidget* parent) : ItemsLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

void FlowItemsLayout::setGap(int gap) {
    if (gap_ == gap) return;
    gap_ = gap;
    invalidate();
}

// The preferred size is one row holding all the items. Widths of 30, 40 and 50 with a gap of 8
// give 136.
QSize FlowItemsLayout::computeSizeHint() const {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : shownItems()) {
        const QSize hint = item->sizeHint();
        // The gap is added only once some width has been counted, so none stands before the first
        // item.
        width += (width > 0 ? gap_ : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    return {width, height};
}

// Takes the largest minimum in each dimension rather than a sum, so the layout may become narrower
// than a single row.
QSize FlowItemsLayout::computeMinimumSize() const {
    QSize size(0, 0);
    for (QLayoutItem* item : shownItems())
        size = size.expandedTo(item->minimumSize());
    return size;
}

int FlowItemsLayout::computeHeightForWidth(int width) const {
    // The zero height is harmless, since arrange() reads only the rectangle's width when it does
    // not place items.
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowItemsLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Measuring and placing share this one calculation, so the height promised for a width is the
// height used at it. With apply false no item is moved.
int FlowItemsLayout::arrange(const QRect& rect, bool apply) const {
    const std::vector<QLayoutItem*> items = shownItems();
    std::vector<FlowPlacement::Size> sizes;
    sizes.reserve(items.size());
    for (QLayoutItem* item : items) {
        const QSize hint = item->sizeHint();
        sizes.push_back({static_cast<double>(hint.width()), static_cast<double>(hint.height())});
    }
    const FlowPlacement placement = FlowPlacement::arrange(sizes, rect.width(), gap_);
    if (apply) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Origins are matched to items by index and are relative to the rectangle's corner: an
            // x of 38 in a rectangle starting at 10 lands at 48.
            const FlowPlacement::Point origin = placement.origins[i];
            items[i]->setGeometry(QRect(rect.left() + static_cast<int>(origin.x),
                                        rect.top() + static_cast<int>(origin.y),
                                        static_cast<int>(sizes[i].width), static_cast<int>(sizes[i].height)));
        }
    }
    return static_cast<int>(placement.size.height);
}

} // namespace qc
