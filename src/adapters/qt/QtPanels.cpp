#include "adapters/qt/QtPanels.h"

#include "adapters/qt/QtFonts.h"
#include "adapters/qt/QtWindowServer.h"
#include "adapters/qt/Symbols.h"
#include "kit/Color.h"
#include "kit/Font.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QWindow>
#include <algorithm>

namespace qc {

namespace {

Qt::WindowFlags flagsFor(int level, bool hasShadow) {
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
    if (level < 0) flags |= Qt::WindowStaysOnBottomHint;
    if (level > 0) flags |= Qt::WindowStaysOnTopHint;
    if (!hasShadow) flags |= Qt::NoDropShadowWindowHint;
    return flags;
}

QColor fillColor(const PanelColor& color, Appearance appearance) {
    if (color.isWindowBackground) return toQColor(Color::windowBackground, appearance);
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

// A panel with a rounded shape is clear around it: its window must be translucent, and not painted as
// opaque.
void applyShape(QWidget& widget, const PanelContent& content) {
    const bool rounded = content.cornerRadius > 0;
    widget.setAttribute(Qt::WA_TranslucentBackground, rounded);
    widget.setAttribute(Qt::WA_OpaquePaintEvent, !rounded);
}

// A rounded panel's window shape (the X Shape extension, through Qt), kept in step with its size and
// corner radius where no compositing manager runs; where one runs the window is left unshaped, its clear
// corners drawn smooth by the compositor.
class CornerShape final : public QObject {
public:
    CornerShape(PanelWidget& widget, std::function<bool()> composited)
        : QObject(&widget), widget_(widget), composited_(std::move(composited)) {}

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show: // before the window is mapped
            shaped_ = !composited_();
            apply();
            break;
        case QEvent::Resize:
        case QEvent::Paint: // after a new content, which may have another radius
            apply();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply() {
        const double radius = shaped_ ? widget_.content().cornerRadius : 0;
        if (radius == radius_ && widget_.size() == size_) return;
        radius_ = radius;
        size_ = widget_.size();
        if (!(radius > 0)) {
            widget_.clearMask();
            return;
        }
        QPainterPath outline;
        outline.addRoundedRect(QRectF(widget_.rect()), radius, radius);
        widget_.setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }

    PanelWidget& widget_;
    std::function<bool()> composited_;
    bool shaped_ = false;
    double radius_ = 0;
    QSize size_;
};

} // namespace

// One panel: a PanelWidget shown as a window of its own.
class QtPanel final : public Panel {
public:
    QtPanel(QtPanels& owner, const PanelStyle& style, std::unique_ptr<PanelWidget> widget)
        : owner_(owner), style_(style), level_(style.level), widget_(std::move(widget)) {
        widget_->setWindowFlags(flagsFor(level_, style_.hasShadow));
        widget_->setAttribute(Qt::WA_ShowWithoutActivating);
        widget_->setAttribute(Qt::WA_X11DoNotAcceptFocus);
        applyShape(*widget_, widget_->content());
        if (owner_.composited_) widget_->installEventFilter(new CornerShape(*widget_, owner_.composited_));
        widget_->setFocusPolicy(Qt::NoFocus);
        widget_->setGeometry(QRect());
    }
    ~QtPanel() override { owner_.forget(this); }
    QtPanel(const QtPanel&) = delete;
    QtPanel& operator=(const QtPanel&) = delete;

    void setFrame(const ScreenRect& frame, bool redisplay) override {
        widget_->setGeometry(QtWindowServer::toQtRect(frame, QtWindowServer::mainGeometry()));
        widget_->preparePicture();
        if (redisplay && widget_->isVisible()) widget_->repaint();
    }
    void setLevel(int level) override {
        const bool bandChanged = (level < 0) != (level_ < 0) || (level > 0) != (level_ > 0);
        level_ = level;
        if (!bandChanged) return;
        // New window flags take a shown window down; it comes back in its new band.
        const bool wasShown = widget_->isVisible();
        widget_->setWindowFlags(flagsFor(level_, style_.hasShadow));
        if (wasShown) orderFront();
    }
    void orderFront() override {
        if (level_ < 0 && owner_.lowerBand_ == QtPanels::LowerBand::withheld) return;
        order_ = ++owner_.nextOrder_;
        widget_->show();
        owner_.restack();
    }
    void orderAbove(std::uint32_t /*windowNumber*/) override { orderFront(); }
    void orderOut() override { widget_->hide(); }
    void setContent(const PanelContent& content) override {
        widget_->setContent(content);
        applyShape(*widget_, content);
        widget_->update();
    }
    void setAlpha(double alpha, double animationSeconds) override {
        if (!fade_) fade_ = new QPropertyAnimation(widget_.get(), "windowOpacity", widget_.get());
        fade_->stop();
        if (!(animationSeconds > 0)) {
            widget_->setWindowOpacity(alpha);
            return;
        }
        fade_->setDuration(static_cast<int>(animationSeconds * 1000));
        fade_->setStartValue(widget_->windowOpacity());
        fade_->setEndValue(alpha);
        fade_->start();
    }
    std::uint32_t windowNumber() const override {
        // The widget keeps the id of its first native window; its QWindow gives the one it has now (a
        // change of level can give it another).
        widget_->winId();
        return static_cast<std::uint32_t>(widget_->windowHandle()->winId());
    }

    PanelWidget& widget() { return *widget_; }
    int level() const { return level_; }
    std::uint64_t order() const { return order_; }
    bool shown() const { return widget_->isVisible(); }

private:
    QtPanels& owner_;
    PanelStyle style_;
    int level_;
    std::uint64_t order_ = 0;
    std::unique_ptr<PanelWidget> widget_;
    QPropertyAnimation* fade_ = nullptr; // owned by the widget
};

PanelWidget::PanelWidget(const PanelContent& content, PanelPictures& pictures, Appearance appearance)
    : content_(content), pictures_(pictures), appearance_(appearance) {}

void PanelWidget::setContent(const PanelContent& content) {
    const bool samePicture = content.picture == content_.picture && content.fill == content_.fill;
    content_ = content;
    if (!samePicture) preparePicture();
}

void PanelWidget::preparePicture() {
    (void)drawnPicture();
}

QImage PanelWidget::drawnPicture() const {
    if (!content_.picture || size().isEmpty()) return {};
    return pictures_.drawnAt(*content_.picture, size(), fillColor(content_.fill, appearance_));
}

void PanelWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor fill = fillColor(content_.fill, appearance_);
    QBrush brush(fill);
    if (content_.fillEnd) {
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
        gradient.setColorAt(0, fill);
        gradient.setColorAt(1, fillColor(*content_.fillEnd, appearance_));
        brush = QBrush(gradient);
    }
    QPainterPath shape;
    if (content_.cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), content_.cornerRadius,
                             content_.cornerRadius);
        painter.fillPath(shape, brush);
        painter.setClipPath(shape);
    } else {
        painter.fillRect(rect(), brush);
    }
    if (content_.picture) {
        // At the size it has now, which a window manager may have given it rather than its panel.
        if (const QImage picture = drawnPicture(); !picture.isNull()) {
            painter.drawImage(0, 0, picture);
            pictures_.painted();
        }
    }
    if (content_.notice) {
        if (content_.notice->layout == PanelNotice::Layout::banner) {
            paintBanner(painter, *content_.notice);
        } else {
            paintNotice(painter, *content_.notice);
        }
    }
    if (content_.outline) {
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(fillColor(*content_.outline, appearance_), 1));
        painter.setBrush(Qt::NoBrush);
        if (content_.cornerRadius > 0) {
            painter.drawPath(shape);
        } else {
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

// The banner: the symbol at the leading edge, the title above the caption beside it (the caption wraps),
// centred vertically, everything in white.
void PanelWidget::paintBanner(QPainter& painter, const PanelNotice& notice) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    constexpr double inset = 16;
    constexpr double spacing = 12;
    constexpr double lineSpacing = 2;
    constexpr double symbolSide = 22;
    const QFont title = toQFont(Font{13, Weight::bold});
    const QFont caption = toQFont(Font{11, Weight::regular});
    const QColor white(Qt::white);
    QColor dimmed = white;
    dimmed.setAlphaF(0.85f);

    Symbols::paint(painter, QRectF(inset, (height() - symbolSide) / 2, symbolSide, symbolSide),
                   QString::fromStdString(notice.symbol), white, Weight::semibold);
    const double textX = inset + symbolSide + spacing;
    const double textWidth = std::max(0.0, width() - textX - inset);
    const int wrap = Qt::AlignLeft | Qt::TextWordWrap;
    const QFontMetricsF titleMetrics(title);
    const QString titleText =
        titleMetrics.elidedText(QString::fromStdString(notice.title), Qt::ElideRight, textWidth);
    const QRectF captionBox = QFontMetricsF(caption).boundingRect(QRectF(0, 0, textWidth, 1e6), wrap,
                                                                  QString::fromStdString(notice.caption));
    const double total = titleMetrics.height() + lineSpacing + captionBox.height();
    double y = (height() - total) / 2;
    painter.setFont(title);
    painter.setPen(white);
    painter.drawText(QRectF(textX, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleText);
    y += titleMetrics.height() + lineSpacing;
    painter.setFont(caption);
    painter.setPen(dimmed);
    painter.drawText(QRectF(textX, y, textWidth, captionBox.height()), wrap,
                     QString::fromStdString(notice.caption));
}

// The notice as a centred stack, 12 points apart: the symbol at 32 points in the secondary colour, the
// title in the headline font, the caption in the caption font, wrapped and centred within the standard
// margin of 16 points a side.
void PanelWidget::paintNotice(QPainter& painter, const PanelNotice& notice) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    constexpr double spacing = 12;
    constexpr double symbolSide = 32;
    constexpr double margin = 16;
    const QFont title = toQFont(Font{13, Weight::semibold});
    const QFont caption = toQFont(Font{10, Weight::regular});
    const double textWidth = std::max(0.0, width() - 2 * margin);
    const int wrap = Qt::AlignHCenter | Qt::TextWordWrap;
    const QRectF titleBox = QFontMetricsF(title).boundingRect(
        QRectF(0, 0, textWidth, 1e6), static_cast<int>(wrap), QString::fromStdString(notice.title));
    const QRectF captionBox = QFontMetricsF(caption).boundingRect(
        QRectF(0, 0, textWidth, 1e6), static_cast<int>(wrap), QString::fromStdString(notice.caption));
    const double total = symbolSide + spacing + titleBox.height() + spacing + captionBox.height();
    double y = (height() - total) / 2;

    Symbols::paint(painter, QRectF((width() - symbolSide) / 2, y, symbolSide, symbolSide),
                   QString::fromStdString(notice.symbol), toQColor(Color::secondary, appearance_),
                   Weight::regular);
    y += symbolSide + spacing;
    painter.setFont(title);
    painter.setPen(toQColor(Color::primary, appearance_));
    painter.drawText(QRectF(margin, y, textWidth, titleBox.height()), wrap,
                     QString::fromStdString(notice.title));
    y += titleBox.height() + spacing;
    painter.setFont(caption);
    painter.setPen(toQColor(Color::secondary, appearance_));
    painter.drawText(QRectF(margin, y, textWidth, captionBox.height()), wrap,
                     QString::fromStdString(notice.caption));
}

QtPanels::~QtPanels() = default;

std::unique_ptr<Panel> QtPanels::makePanel(const PanelStyle& style, const PanelContent& content) {
    auto panel = std::make_unique<QtPanel>(*this, style,
                                           std::make_unique<PanelWidget>(content, pictures_, appearance_));
    live_.push_back(panel.get());
    return panel;
}

PanelWidget& QtPanels::widgetOf(Panel& panel) {
    return static_cast<QtPanel&>(panel).widget();
}

void QtPanels::forget(QtPanel* panel) {
    std::erase(live_, panel);
}

void QtPanels::restack() {
    // The offscreen platform keeps no stacking order (and says so on every raise).
    if (!stacks_ || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    // Qt raises a window to the front of its band: raising the shown panels of the lower band from the
    // lowest level up leaves them in level order, the last ordered in front within a level.
    std::vector<QtPanel*> lower;
    for (QtPanel* panel : live_) {
        if (panel->shown() && panel->level() < 0 && lowerBand_ == LowerBand::stacked) lower.push_back(panel);
    }
    std::sort(lower.begin(), lower.end(), [](const QtPanel* a, const QtPanel* b) {
        return a->level() != b->level() ? a->level() < b->level() : a->order() < b->order();
    });
    for (QtPanel* panel : lower)
        panel->widget().raise();
    for (QtPanel* panel : live_) {
        if (panel->shown() && panel->level() >= 0 && panel->order() == nextOrder_) panel->widget().raise();
    }
}

} // namespace qc
