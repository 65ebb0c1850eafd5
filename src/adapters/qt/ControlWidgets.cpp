/*
 * Draws and sizes toggles, buttons and scroll areas in a look of their own instead of the desktop
 * style's. Toggles and buttons are handed a whole Look, ignore one equal to what they hold, and
 * otherwise store it and repaint from it. A click goes to the handler that was set; a toggle
 * passes on the state it would change to and waits for setOn to show it. The scroll area sizes its
 * content itself, whenever the viewport, the content or the content's preferred size changes, and
 * paints its bars through one shared style per appearance.
 */
#include "adapters/qt/ControlWidgets.h"

#include "adapters/qt/GraphicWidgets.h"
#include "adapters/qt/Layouts.h"

#include <QCommonStyle>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

namespace qc {

namespace {

// Slim scrollers without arrows over a clear track, as the kit's platform draws them: a rounded handle
// inset 2 px in a bar 9 px thick, at least 24 px long. One style for every scroll bar of an appearance
// (a style sheet would give each bar a style, and rules, of its own).
class SlimScrollers final : public QCommonStyle {
public:
    explicit SlimScrollers(QColor handle) : handle_(handle) {}

    // Makes each style on first use. The application deletes it as its child, which turns the
    // QPointer null, so a call under a later application object makes a new one instead of
    // returning a dangling pointer.
    static QStyle* of(Appearance appearance) {
        static QPointer<SlimScrollers> light;
        static QPointer<SlimScrollers> dark;
        QPointer<SlimScrollers>& made = appearance == Appearance::dark ? dark : light;
        if (!made) {
            // The handles are translucent: 77 of 255 is about 30% white on dark, 64 of 255 about
            // 25% black on light.
            made = new SlimScrollers(appearance == Appearance::dark ? QColor(255, 255, 255, 77)
                                                                    : QColor(0, 0, 0, 64));
            made->setParent(QCoreApplication::instance()); // goes with the application
        }
        return made;
    }

    // The smallest handle length has to agree with the 24 used in subControlRect, which places the
    // handle.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent) return 9;
        if (metric == PM_ScrollBarSliderMin) return 24;
        return QCommonStyle::pixelMetric(metric, option, widget);
    }

    // Works along the bar's length alone, and along turns the result into a rectangle for either
    // orientation. Painting and mouse hits both ask here, so the handle is grabbed where it is
    // drawn.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QCommonStyle::subControlRect(control, option, part, widget);
        const QRect groove = bar->rect;
        const bool vertical = bar->orientation == Qt::Vertical;
        const int length = vertical ? groove.height() : groove.width();
        const int range = bar->maximum - bar->minimum;
        // With nothing to scroll, the handle fills the whole bar.
        int handle = length;
        if (range > 0) {
            // The handle's share of the bar is the visible share of the content. A 200 px bar with
            // a page of 200 and a range of 600 gives 200 / 800, a handle of 50 px; a range of 9800
            // would give 4 px and is raised to 24. The lower bound is cut to the bar's length
            // because clamp needs its bounds in order, even in a bar shorter than 24 px.
            const double share = static_cast<double>(bar->pageStep) / (range + bar->pageStep);
            handle = std::clamp(static_cast<int>(length * share), std::min(length, 24), length);
        }
        // The handle's start moves over the length it leaves free: in the 200 px bar with a 50 px
        // handle, position 300 of 600 gives 75 of 150.
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - handle, bar->upsideDown);
        const auto along = [&](int from, int size) {
            return vertical ? QRect(groove.x(), groove.y() + from, groove.width(), size)
                            : QRect(groove.x() + from, groove.y(), size, groove.height());
        };
        switch (part) {
        case SC_ScrollBarSlider:
            return along(start, handle);
        // The stretches before and after the handle, where a click moves by a page, fill the rest
        // of the bar: 75 + 50 + 75 = 200.
        case SC_ScrollBarSubPage:
            return along(0, start);
        case SC_ScrollBarAddPage:
            return along(start + handle, length - start - handle);
        case SC_ScrollBarGroove:
            return groove;
        default: // no arrows
            return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control != CC_ScrollBar) {
            QCommonStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Only the handle is painted, so the track stays clear. The inset leaves 5 px of the 9 px
        // thickness, and 20 px of a 24 px handle's length.
        const QRectF handle =
            QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
        if (handle.isEmpty()) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(handle_);
        painter->drawRoundedRect(handle, 3, 3);
        painter->restore();
    }

private:
    QColor handle_;
};

// Room between a toggle's title and its switch or box.
constexpr int kTitleGap = 8;

// Each named size returns inside the switch; the line after it covers a value outside the
// enumeration and treats it as regular. The functions below do the same.
QSize switchSize(ControlSize size) {
    switch (size) {
    case ControlSize::mini:
        return {24, 14};
    case ControlSize::small:
        return {30, 17};
    case ControlSize::regular:
        return {38, 22};
    case ControlSize::large:
        return {46, 26};
    }
    return {38, 22};
}

int checkboxSide(ControlSize size) {
    switch (size) {
    case ControlSize::mini:
        return 10;
    case ControlSize::small:
        return 12;
    case ControlSize::regular:
        return 14;
    case ControlSize::large:
        return 16;
    }
    return 14;
}

// The bezel's padding around a button's label, and its corner radius.
EdgeInsets bezelPadding(ControlSize size) {
    switch (size) {
    case ControlSize::mini:
        return {1, 6, 1, 6};
    case ControlSize::small:
        return {2, 8, 2, 8};
    case ControlSize::regular:
        return {3, 10, 3, 10};
    case ControlSize::large:
        return {6, 14, 6, 14};
    }
    return {3, 10, 3, 10};
}

double bezelRadius(ControlSize size) {
    return size == ControlSize::large ? 7 : size == ControlSize::regular ? 6 : 5;
}

// A translucent white on dark and black on light, so one alpha value makes a shade that stands out
// from either background.
QColor faint(Appearance appearance, double alpha) {
    return appearance == Appearance::dark ? QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha))
                                          : QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
}

} // namespace

// ToggleWidget

ToggleWidget::ToggleWidget(QWidget* parent) : QAbstractButton(parent) {
    // The toggle stays at its sizeHint, so a layout neither stretches nor squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // A click leaves on_ as it is and hands over the opposite value. The switch moves once setOn
    // is called, so a handler that refuses the change leaves the picture right.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onChange_) {
            auto change = onChange_; // the handler may set another
            change(!on_);
        }
    });
}

void ToggleWidget::setLook(const Look& look) {
    if (look_ == look) return;
    // Just these fields enter sizeHint. A change of tint, title colour or appearance needs a
    // repaint but no new layout.
    const bool resized = look_.title != look.title || look_.titleHidden != look.titleHidden ||
                         look_.style != look.style || look_.size != look.size || look_.font != look.font;
    look_ = look;
    // The title is painted from look_; the base button's text is kept equal to it for
    // accessibility, which reads it there.
    setText(look.title);
    if (resized) updateGeometry();
    update();
}

// Does not call onChange_, so setting the state from inside the handler can't loop.
void ToggleWidget::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

// For the button style the indicator is the whole bezel, label included; for the others it is the
// box or the switch without the title. Sizes are rounded up so that the text is not cut: 61.3 px
// becomes 62.
QSize ToggleWidget::indicatorSize() const {
    if (look_.style == ToggleStyle::checkbox) return {checkboxSide(look_.size), checkboxSide(look_.size)};
    if (look_.style == ToggleStyle::button) {
        const QFontMetricsF metrics(look_.font);
        const EdgeInsets pad = bezelPadding(look_.size);
        return {
            static_cast<int>(std::ceil(metrics.horizontalAdvance(look_.title) + pad.leading + pad.trailing)),
            static_cast<int>(std::ceil(metrics.height() + pad.top + pad.bottom))};
    }
    return switchSize(look_.size);
}

// A regular switch with a title 50 px wide and 16 px high asks for 38 + 8 + 50 = 96 by 22 px, the
// height being the larger of the two.
QSize ToggleWidget::sizeHint() const {
    const QSize indicator = indicatorSize();
    if (look_.titleHidden || look_.style == ToggleStyle::button || look_.title.isEmpty()) return indicator;
    const QFontMetricsF metrics(look_.font);
    const int titleWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(look_.title)));
    const int titleHeight = static_cast<int>(std::ceil(metrics.height()));
    return {indicator.width() + kTitleGap + titleWidth, std::max(indicator.height(), titleHeight)};
}

// Centred vertically, which may fall on half a pixel: 22 px in a height of 25 starts at 1.5.
QRectF ToggleWidget::indicatorRect() const {
    const QSize indicator = indicatorSize();
    const double y = (height() - indicator.height()) / 2.0;
    // A switch follows its title; a check box comes before it.
    const double x = look_.style == ToggleStyle::checkbox ? 0.0 : width() - indicator.width();
    return {QPointF(x, y), QSizeF(indicator)};
}

void ToggleWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it fades the title together with the indicator.
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    const QRectF indicator = indicatorRect();
    if (look_.style == ToggleStyle::button) {
        const double radius = bezelRadius(look_.size);
        // Half a pixel inwards puts the 1 px line on pixel centres, where it stays sharp and
        // inside the widget.
        const QRectF bezel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(faint(look_.appearance, 0.14), 1));
        painter.setBrush(
            on_ ? look_.tint
                : (look_.appearance == Appearance::dark ? faint(look_.appearance, 0.16) : QColor(Qt::white)));
        painter.drawRoundedRect(bezel, radius, radius);
        painter.setFont(look_.font);
        painter.setPen(on_ ? QColor(Qt::white) : look_.titleColor);
        painter.drawText(rect(), Qt::AlignCenter, look_.title);
        // The label is already drawn inside the bezel, so the title code below must not run for
        // this style.
        return;
    }
    if (look_.style == ToggleStyle::checkbox) {
        paintCheckbox(painter, indicator);
    } else {
        paintSwitch(painter, indicator);
    }
    if (!look_.titleHidden && !look_.title.isEmpty()) {
        const QSize box = indicatorSize();
        // The title gets what the indicator and the gap leave. Beside a regular check box it
        // starts at 14 + 8 = 22; in a switch 96 px wide it ends at 96 - 38 - 8 = 50.
        QRectF title = QRectF(rect());
        if (look_.style == ToggleStyle::checkbox) {
            title.setLeft(box.width() + kTitleGap);
        } else {
            title.setRight(width() - box.width() - kTitleGap);
        }
        painter.setFont(look_.font);
        painter.setPen(look_.titleColor);
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, look_.title);
    }
}

// The track is a pill, its radius half its height, and the knob is a circle inset evenly from its
// edge.
void ToggleWidget::paintSwitch(QPainter& painter, const QRectF& rect) const {
    const double radius = rect.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on_ ? look_.tint
                         : faint(look_.appearance, look_.appearance == Appearance::dark ? 0.2 : 0.09));
    painter.drawRoundedRect(rect, radius, radius);
    if (!on_) {
        painter.setPen(QPen(faint(look_.appearance, 0.06), 1));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks with the inset so that the outline follows the track's curve.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    // At 22 px high the inset is 1.76 and the knob 18.48 px across. At 14 px the 8% would be 1.12,
    // so the floor of 1.5 applies and the knob is 11 px.
    const double inset = std::max(1.5, rect.height() * 0.08);
    const double knob = rect.height() - 2 * inset;
    // The right edge of a QRectF is its left plus its width, so the knob keeps the same inset at
    // both ends.
    const double x = on_ ? rect.right() - inset - knob : rect.left() + inset;
    const QRectF knobRect(x, rect.top() + inset, knob, knob);
    // A soft edge under the knob lifts it off the track.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
}

void ToggleWidget::paintCheckbox(QPainter& painter, const QRectF& rect) const {
    const double radius = rect.height() * 0.25;
    if (on_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look_.tint);
        painter.drawRoundedRect(rect, radius, radius);
        // The mark's points are fractions of the box, with y growing downwards. In a 14 px box it
        // runs from (3.36, 7.28) down to (5.88, 9.8) and up to (10.64, 4.2), drawn 1.82 px thick;
        // a 10 px box gets the floor of 1.5 instead of 1.3.
        QPainterPath check;
        check.moveTo(rect.left() + rect.width() * 0.24, rect.top() + rect.height() * 0.52);
        check.lineTo(rect.left() + rect.width() * 0.42, rect.top() + rect.height() * 0.70);
        check.lineTo(rect.left() + rect.width() * 0.76, rect.top() + rect.height() * 0.30);
        QPen pen(Qt::white, std::max(1.5, rect.height() * 0.13));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(check, pen);
        return;
    }
    painter.setPen(QPen(faint(look_.appearance, 0.25), 1));
    painter.setBrush(look_.appearance == Appearance::dark ? faint(look_.appearance, 0.1) : QColor(Qt::white));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// ButtonWidget

ButtonWidget::ButtonWidget(QWidget* parent) : QAbstractButton(parent), layout_(new InsetLayout(this)) {
    // No label is painted by this class; paintEvent draws the background, and layout_ keeps the
    // padding around what is placed inside.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick_) {
            auto click = onClick_; // the action may set another
            click();
        }
    });
}

// Asked for both the padding and the painting, so the room left around the label always matches
// whether a bezel is drawn. A new style needs a case here.
bool ButtonWidget::drawsBezel() const {
    switch (look_.style) {
    case ButtonStyle::automatic:
    case ButtonStyle::bordered:
    case ButtonStyle::borderedProminent:
        return true;
    case ButtonStyle::plain:
    case ButtonStyle::borderless:
    case ButtonStyle::link:
        return false;
    }
    return false;
}

void ButtonWidget::setLook(const Look& look) {
    if (look_ == look) return;
    look_ = look;
    // A style without a bezel gets no padding, so its label sits at the widget's edges.
    layout_->setPadding(drawsBezel() ? bezelPadding(look.size) : EdgeInsets{});
    update();
}

void ButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    if (!drawsBezel()) {
        // A label-only button darkens a little while pressed.
        if (isDown()) painter.fillRect(rect(), faint(look_.appearance, 0.06));
        return;
    }
    const double radius = bezelRadius(look_.size);
    const QRectF bezel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A default button is filled whatever its bezel style. The styles without a bezel have
    // returned above, so isDefault changes nothing for them.
    const bool filled = look_.isDefault || look_.style == ButtonStyle::borderedProminent;
    if (filled) {
        painter.setPen(Qt::NoPen);
        // darker(115) divides the brightness by 1.15: 230 becomes 200.
        painter.setBrush(isDown() ? look_.tint.darker(115) : look_.tint);
    } else {
        painter.setPen(QPen(faint(look_.appearance, 0.14), 1));
        QColor face =
            look_.appearance == Appearance::dark ? faint(look_.appearance, 0.16) : QColor(Qt::white);
        // Pressing shifts the face away from the background: on dark the white overlay goes from
        // 16% to 24%, on light the face goes from white to a light grey.
        if (isDown())
            face =
                look_.appearance == Appearance::dark ? faint(look_.appearance, 0.24) : QColor(230, 230, 230);
        painter.setBrush(face);
    }
    painter.drawRoundedRect(bezel, radius, radius);
}

// ScrollWidget

ScrollWidget::ScrollWidget(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // fitContent decides the content's size; a resizable area would have QScrollArea set it as
    // well.
    setWidgetResizable(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAxis(Axis::vertical, true, Appearance::light);
}

void ScrollWidget::setAxis(Axis axis, bool showsIndicators, Appearance appearance) {
    if (appearance_ != appearance) {
        appearance_ = appearance;
        // setStyle does not take ownership, so many bars can share the one style.
        verticalScrollBar()->setStyle(SlimScrollers::of(appearance));
        horizontalScrollBar()->setStyle(SlimScrollers::of(appearance));
    }
    axis_ = axis;
    showsIndicators_ = showsIndicators;
    // The bar across the scrolling direction is always off. Hiding the other bar removes only the
    // bar: the wheel still scrolls.
    const Qt::ScrollBarPolicy shown = showsIndicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setVerticalScrollBarPolicy(axis == Axis::vertical ? shown : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(axis == Axis::horizontal ? shown : Qt::ScrollBarAlwaysOff);
    // The size hints depend on the axis and on whether a bar may show, so the layout around has to
    // ask again.
    updateGeometry();
}

// The caller keeps responsibility for the old content. It is taken out first because setWidget
// deletes the widget it replaces. A null content is accepted only while the area is empty, since
// the new one is used directly below.
void ScrollWidget::setContent(QWidget* content) {
    if (widget() == content) return;
    if (QWidget* old = takeWidget()) {
        old->removeEventFilter(this);
        old->setParent(nullptr); // disposed of by whoever built it
    }
    setWidget(content);
    content->installEventFilter(this);
    // Has to follow setWidget, which turns background filling on.
    content->setAutoFillBackground(false);
    // A widget put into an area that is already visible stays hidden until it is shown.
    content->show();
    fitContent();
    updateGeometry();
}

QSize ScrollWidget::sizeHint() const {
    const QWidget* content = widget();
    if (!content) return {0, 0};
    // The height is the one that belongs to the preferred width, so that wrapped text is measured
    // at the width asked for.
    QSize hint = content->sizeHint();
    if (axis_ == Axis::vertical && content->hasHeightForWidth())
        hint.setHeight(content->heightForWidth(hint.width()));
    return hint;
}

// Along the scrolling direction the area may shrink to nothing, as the content can be scrolled;
// across it the content's own minimum holds.
QSize ScrollWidget::minimumSizeHint() const {
    const QWidget* content = widget();
    if (!content) return {0, 0};
    const QSize minimum = content->minimumSizeHint();
    return axis_ == Axis::vertical ? QSize(minimum.width(), 0) : QSize(0, minimum.height());
}

bool ScrollWidget::hasHeightForWidth() const {
    if (!widget()) return false;
    // Sideways, the scroller takes room under the content once the content is wider than the area.
    return axis_ == Axis::horizontal ? showsIndicators_ : widget()->hasHeightForWidth();
}

// Sideways, content of 400 by 60 px asks for 60 in a width of 500, but for 60 plus the bar's
// height in a width of 300, where it has to scroll.
int ScrollWidget::heightForWidth(int width) const {
    const QWidget* content = widget();
    if (!content) return 0;
    if (axis_ == Axis::vertical) return content->heightForWidth(width);
    const QSize hint = content->sizeHint();
    const bool scrolls = showsIndicators_ && hint.width() > width;
    return hint.height() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0);
}

void ScrollWidget::resizeEvent(QResizeEvent* event) {
    // The base class goes first, so the bars and their ranges are handled before the content is
    // fitted to the viewport.
    QScrollArea::resizeEvent(event);
    fitContent();
}

bool ScrollWidget::eventFilter(QObject* watched, QEvent* event) {
    // The content's preferred size changed (a layout inside asked for a new one): fit it again, and let
    // the layout around this area know that its preferred size changed too.
    if (event->type() == QEvent::LayoutRequest && watched == widget()) {
        fitContent();
        updateGeometry();
    }
    // Passed on in every case: QScrollArea watches the content's resizes here to update the range
    // of its bars.
    return QScrollArea::eventFilter(watched, event);
}

void ScrollWidget::fitContent() {
    QWidget* content = widget();
    if (!content) return;
    // The viewport leaves out a visible bar. When one appears the viewport narrows, and its resize
    // leads through resizeEvent back here, so wrapped content is measured again at the smaller
    // width.
    const QSize view = viewport()->size();
    QSize size;
    if (axis_ == Axis::vertical) {
        const int width = view.width();
        const int height =
            content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        // Content that grows fills the view; other content keeps its own height at the top, as the
        // rows of a short list do.
        const bool grows = content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
        // In a view of 300 by 400, content 120 px high becomes 300 by 120, or 300 by 400 if it
        // expands. At 900 px high it becomes 300 by 900 either way and scrolls.
        size = QSize(width, grows ? std::max(view.height(), height) : height);
    } else {
        // Sideways, the content is at least as wide as the view and exactly as high, so it never
        // scrolls vertically.
        size = QSize(std::max(view.width(), content->sizeHint().width()), view.height());
    }
    // An equal size is left alone, so repeated layout requests that change nothing end here.
    if (content->size() != size) content->resize(size);
}

} // namespace qc
