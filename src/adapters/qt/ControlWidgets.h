#pragma once

#include "adapters/qt/QtPaint.h"
#include "kit/ControlStyles.h"
#include "kit/Geometry.h"

#include <QAbstractButton>
#include <QFont>
#include <QScrollArea>
#include <functional>
#include <optional>

namespace qc {

class InsetLayout;

// A toggle drawn as the kit's styles ask: a sliding switch (track in the tint when on, a white knob), a
// check box, or a button that stays pressed while on. Its title is drawn beside it unless hidden; it
// still names the control. Clicking reports the flipped value; the shown value only changes when the
// view is evaluated again from the binding.
class ToggleWidget final : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        QString title;
        bool titleHidden = false;
        ToggleStyle style = ToggleStyle::switchStyle;
        ControlSize size = ControlSize::regular;
        QColor tint;
        QColor titleColor;
        QFont font;
        Appearance appearance = Appearance::light;

        bool operator==(const Look&) const = default;
    };

    explicit ToggleWidget(QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    void setOn(bool on);
    bool isOn() const { return on_; }
    // Called with the value a click asks for.
    void setOnChange(std::function<void(bool)> onChange) { onChange_ = std::move(onChange); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The size of the switch or box alone.
    QSize indicatorSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF indicatorRect() const;
    void paintSwitch(QPainter& painter, const QRectF& rect) const;
    void paintCheckbox(QPainter& painter, const QRectF& rect) const;

    Look look_;
    bool on_ = false;
    std::function<void(bool)> onChange_;
};

// A button whose face is a view: the label widget sits in its layout, inside the padding of its bezel.
// Styles: automatic and bordered draw a light rounded bezel, the default button and borderedProminent
// fill it with the tint, plain, borderless and link draw only the label.
class ButtonWidget final : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        ButtonStyle style = ButtonStyle::automatic;
        bool isDefault = false;
        ControlSize size = ControlSize::regular;
        QColor tint;
        Appearance appearance = Appearance::light;

        bool operator==(const Look&) const = default;
    };

    explicit ButtonWidget(QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    bool drawsBezel() const;
    InsetLayout& labelLayout() { return *layout_; }
    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    InsetLayout* layout_;
    std::function<void()> onClick_;
};

// A scroll area sized by its content: it asks for the content's whole size, and scrolls when given less.
// Transparent and frameless, as the kit's scroll views are.
class ScrollWidget final : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrollWidget(QWidget* parent = nullptr);

    void setAxis(Axis axis, bool showsIndicators, Appearance appearance);
    Axis axis() const { return axis_; }
    // Shows content (not owned until set; the area owns it afterwards), keeping it when it is the same.
    void setContent(QWidget* content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitContent();
    Axis axis_ = Axis::vertical;
    bool showsIndicators_ = true;
    std::optional<Appearance> appearance_;
};

} // namespace qc
