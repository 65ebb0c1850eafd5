#include "adapters/qt/QtPanels.h"

#include "adapters/qt/QtFonts.h"
#include "adapters/qt/QtWindowServer.h"
#include "adapters/qt/Symbols.h"
#include "kit/Color.h"
#include "kit/Font.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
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

} // namespace

// One panel: a PanelWidget shown as a window of its own.
class QtPanel final : public Panel {
public:
    QtPanel(QtPanels& owner, const PanelStyle& style, std::unique_ptr<PanelWidget> widget)
        : owner_(owner), style_(style), level_(style.level), widget_(std::move(widget)) {
        widget_->setWindowFlags(flagsFor(level_, style_.hasShadow));
        widget_->setAttribute(Qt::WA_ShowWithoutActivating);
        widget_->setAttribute(Qt::WA_X11DoNotAcceptFocus);
        widget_->setAttribute(Qt::WA_OpaquePaintEvent);
        widget_->setFocusPolicy(Qt::NoFocus);
        widget_->setGeometry(QRect());
    }
    ~QtPanel() override { owner_.forget(this); }
    QtPanel(const QtPanel&) = delete;
    QtPanel& operator=(const QtPanel&) = delete;

    void setFrame(const ScreenRect& frame, bool redisplay) override {
        widget_->setGeometry(QtWindowServer::toQtRect(frame, QtWindowServer::mainGeometry()));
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
        order_ = ++owner_.nextOrder_;
        widget_->show();
        owner_.restack();
    }
    void orderAbove(std::uint32_t /*windowNumber*/) override { orderFront(); }
    void orderOut() override { widget_->hide(); }
    std::uint32_t windowNumber() const override { return static_cast<std::uint32_t>(widget_->winId()); }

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
};

PanelWidget::PanelWidget(const PanelContent& content, QImage picture, Appearance appearance)
    : content_(content), picture_(std::move(picture)), appearance_(appearance) {}

void PanelWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), fillColor(content_.fill, appearance_));
    if (!picture_.isNull()) {
        if (scaled_.size() != size()) {
            scaled_ = QImage(size(), QImage::Format_RGB32);
            scaled_.fill(fillColor(content_.fill, appearance_));
            auto drawn =
                aspectFillRect(ScreenRect{0, 0, static_cast<double>(width()), static_cast<double>(height())},
                               picture_.width(), picture_.height());
            if (drawn) {
                QPainter scaler(&scaled_);
                scaler.setRenderHint(QPainter::SmoothPixmapTransform);
                scaler.setCompositionMode(QPainter::CompositionMode_Source);
                scaler.drawImage(QRectF(drawn->x, drawn->y, drawn->width, drawn->height), picture_);
            }
        }
        painter.drawImage(0, 0, scaled_);
    }
    if (content_.notice) paintNotice(painter, *content_.notice);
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

QImage QtPanels::loadPicture(const std::string& name) {
    // Names only: a name with a path in it finds nothing.
    if (name.empty() || name.find('/') != std::string::npos) return {};
    return QImage(QStringLiteral(":/pictures/") + QString::fromStdString(name));
}

std::unique_ptr<Panel> QtPanels::makePanel(const PanelStyle& style, const PanelContent& content) {
    QImage picture = content.picture ? loadPicture(*content.picture) : QImage();
    auto panel = std::make_unique<QtPanel>(
        *this, style, std::make_unique<PanelWidget>(content, std::move(picture), appearance_));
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
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    // Qt raises a window to the front of its band: raising the shown panels of the lower band from the
    // lowest level up leaves them in level order, the last ordered in front within a level.
    std::vector<QtPanel*> lower;
    for (QtPanel* panel : live_) {
        if (panel->shown() && panel->level() < 0) lower.push_back(panel);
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
