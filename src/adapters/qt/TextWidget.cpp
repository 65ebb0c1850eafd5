#include "adapters/qt/TextWidget.h"

#include "adapters/qt/GraphicWidgets.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qc {

namespace {

QTextOption wrapOption(bool wrap) {
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

} // namespace

TextWidget::TextWidget(QWidget* parent)
    : FadingWidget(parent), color_(QColor(Qt::black), &mixColors, [this] { update(); }) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setSizePolicy(policy);
}

void TextWidget::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    changed();
}

void TextWidget::setTextFont(const QFont& font) {
    if (font_ == font && font_.letterSpacing() == font.letterSpacing()) return;
    font_ = font;
    changed();
}

void TextWidget::setColor(const QColor& color, const Motion& motion) {
    if (!color_.set(color, motion)) return;
    update();
}

void TextWidget::setLineLimit(std::optional<int> lines) {
    if (lineLimit_ == lines) return;
    lineLimit_ = lines;
    changed();
}

void TextWidget::setTextAlignment(TextAlignment alignment) {
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    drawn_.reset();
    update();
}

void TextWidget::setFixedSize(bool width, bool height) {
    if (fixedWidth_ == width && fixedHeight_ == height) return;
    fixedWidth_ = width;
    fixedHeight_ = height;
    changed();
}

void TextWidget::setTabularDigits(bool tabular) {
    if (tabularDigits_ == tabular) return;
    tabularDigits_ = tabular;
    changed();
}

namespace {

// The widest digit of the font: the cell every digit is centred in when digits are tabular.
double digitCell(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

} // namespace

double TextWidget::advance(const QString& line) const {
    const QFontMetricsF metrics(font_);
    if (!tabularDigits_) return metrics.horizontalAdvance(line);
    const double cell = digitCell(metrics);
    double width = 0;
    QString run;
    for (const QChar c : line) {
        if (c.isDigit()) {
            width += metrics.horizontalAdvance(run) + cell;
            run.clear();
        } else {
            run += c;
        }
    }
    return width + metrics.horizontalAdvance(run);
}

void TextWidget::drawLine(QPainter& painter, QPointF baseline, const QString& line) const {
    if (!tabularDigits_) {
        painter.drawText(baseline, line);
        return;
    }
    const QFontMetricsF metrics(font_);
    const double cell = digitCell(metrics);
    QString run;
    auto flush = [&] {
        if (run.isEmpty()) return;
        painter.drawText(baseline, run);
        baseline.rx() += metrics.horizontalAdvance(run);
        run.clear();
    };
    for (const QChar c : line) {
        if (!c.isDigit()) {
            run += c;
            continue;
        }
        flush();
        painter.drawText(QPointF(baseline.x() + (cell - metrics.horizontalAdvance(c)) / 2, baseline.y()),
                         QString(c));
        baseline.rx() += cell;
    }
    flush();
}

void TextWidget::changed() {
    drawn_.reset();
    naturalWidth_.reset();
    minimumWidth_.reset();
    heightsAt_.clear();
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wraps());
    setSizePolicy(policy);
    updateGeometry();
    update();
}

bool TextWidget::wraps() const {
    return !fixedWidth_ && lineLimit_.value_or(2) != 1;
}

double TextWidget::lineHeight() const {
    return QFontMetricsF(font_).lineSpacing();
}

TextWidget::Lines TextWidget::linesAt(int width) const {
    Lines lines;
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    const int limit = lineLimit_.value_or(std::numeric_limits<int>::max());
    // At its natural width the text needs no wrapping (the layout's own measure may round differently).
    const bool fits = width >= sizeHint().width();
    for (const QString& paragraph : paragraphs) {
        int count = 1;
        if (wraps() && !fits && !paragraph.isEmpty()) {
            QTextLayout layout(paragraph, font_);
            layout.setTextOption(wrapOption(true));
            layout.beginLayout();
            count = 0;
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(std::max(1, width));
                ++count;
            }
            layout.endLayout();
        }
        if (lines.count + count > limit) {
            lines.count = limit;
            lines.truncated = true;
            return lines;
        }
        lines.count += count;
    }
    if (!wraps()) lines.truncated = width < sizeHint().width();
    return lines;
}

QSize TextWidget::sizeHint() const {
    if (!naturalWidth_) {
        const QFontMetricsF metrics(font_);
        double widest = 0;
        for (const QString& paragraph : text_.split(QLatin1Char('\n')))
            widest = std::max(widest, advance(paragraph));
        naturalWidth_ = static_cast<int>(std::ceil(widest));
    }
    const int paragraphs = static_cast<int>(text_.count(QLatin1Char('\n'))) + 1;
    const int lines = std::min(paragraphs, lineLimit_.value_or(paragraphs));
    return {*naturalWidth_, static_cast<int>(std::ceil(lineHeight() * std::max(1, lines)))};
}

QSize TextWidget::minimumSizeHint() const {
    const QSize natural = sizeHint();
    if (fixedWidth_) return natural;
    if (!minimumWidth_) {
        const QFontMetricsF metrics(font_);
        if (wraps()) {
            // Wrapping text may narrow down to its longest word.
            double longest = 0;
            // Compiled once: every text of every window splits on it.
            static const QRegularExpression spaces(QStringLiteral("\\s+"));
            for (const QString& word : text_.split(spaces, Qt::SkipEmptyParts))
                longest = std::max(longest, metrics.horizontalAdvance(word));
            minimumWidth_ = static_cast<int>(std::ceil(longest));
        } else {
            // A single line may shorten to a few letters and an ellipsis.
            minimumWidth_ = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("Ww…"))));
        }
    }
    return {std::min(*minimumWidth_, natural.width()), static_cast<int>(std::ceil(lineHeight()))};
}

bool TextWidget::hasHeightForWidth() const {
    return wraps();
}

int TextWidget::heightForWidth(int width) const {
    for (const auto& [at, height] : heightsAt_)
        if (at == width) return height;
    constexpr std::size_t kRemembered = 4;
    if (heightsAt_.size() == kRemembered) heightsAt_.erase(heightsAt_.begin());
    heightsAt_.emplace_back(width,
                            static_cast<int>(std::ceil(lineHeight() * std::max(1, linesAt(width).count))));
    return heightsAt_.back().second;
}

const std::vector<TextWidget::DrawnLine>& TextWidget::drawnLines() const {
    if (!drawn_ || drawn_->first != size()) drawn_.emplace(size(), layOutLines());
    return drawn_->second;
}

std::vector<TextWidget::DrawnLine> TextWidget::layOutLines() const {
    const QFontMetricsF metrics(font_);
    const double height = lineHeight();
    const int available = width();
    const int limit = lineLimit_.value_or(std::numeric_limits<int>::max());
    const bool fits = available >= sizeHint().width();

    // Lay out every line first, then centre the block vertically in the widget.
    std::vector<DrawnLine> shown;
    bool truncated = false;
    int paragraphStart = 0;
    for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
        if (static_cast<int>(shown.size()) >= limit) {
            truncated = true;
            break;
        }
        if (!wraps() || fits || paragraph.isEmpty()) {
            shown.push_back({paragraph, paragraphStart, {}});
            paragraphStart += static_cast<int>(paragraph.size()) + 1;
            continue;
        }
        QTextLayout layout(paragraph, font_);
        layout.setTextOption(wrapOption(true));
        layout.beginLayout();
        int lastStart = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(std::max(1, available));
            if (static_cast<int>(shown.size()) >= limit) {
                truncated = true;
                break;
            }
            lastStart = line.textStart();
            shown.push_back(
                {paragraph.mid(line.textStart(), line.textLength()), paragraphStart + lastStart, {}});
        }
        layout.endLayout();
        // The last line shown carries the rest of its paragraph, to be cut with an ellipsis.
        if (truncated) shown.back().text = paragraph.mid(lastStart);
        paragraphStart += static_cast<int>(paragraph.size()) + 1;
    }
    const double blockHeight = height * static_cast<double>(shown.size());
    double y = std::max(0.0, (this->height() - blockHeight) / 2);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QString& line = shown[i].text;
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        double lineWidth = advance(line);
        const bool last = i + 1 == shown.size();
        if ((!fits && lineWidth > available + 0.5) || (last && truncated)) {
            // Text that fits but has more after it still ends in an ellipsis.
            if (lineWidth <= available) line += QStringLiteral("…");
            line = metrics.elidedText(line, Qt::ElideRight, available);
            lineWidth = advance(line);
        }
        double x = 0;
        if (alignment_ == TextAlignment::center) x = (available - lineWidth) / 2;
        if (alignment_ == TextAlignment::trailing) x = available - lineWidth;
        shown[i].origin = QPointF(x, y);
        y += height;
    }
    return shown;
}

void TextWidget::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_.value());
    painter.setOpacity(paintOpacity());

    const QFontMetricsF metrics(font_);
    const int from = std::min(anchor_, cursor_);
    const int to = std::max(anchor_, cursor_);
    for (const DrawnLine& line : drawnLines()) {
        if (selectable_ && from < to) {
            const int a = std::clamp(from - line.start, 0, static_cast<int>(line.text.size()));
            const int b = std::clamp(to - line.start, 0, static_cast<int>(line.text.size()));
            if (a < b) {
                const double left = advance(line.text.left(a));
                const double right = advance(line.text.left(b));
                painter.fillRect(QRectF(line.origin.x() + left, line.origin.y(), right - left, lineHeight()),
                                 highlight_);
            }
        }
        drawLine(painter, QPointF(line.origin.x(), line.origin.y() + metrics.ascent()), line.text);
    }
}

// Selection

void TextWidget::setSelectable(bool selectable, const QColor& highlight) {
    highlight_ = highlight;
    if (selectable_ == selectable) return;
    selectable_ = selectable;
    anchor_ = cursor_ = 0;
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    if (selectable) {
        setCursor(Qt::IBeamCursor);
    } else {
        unsetCursor();
    }
    update();
}

QString TextWidget::selectedText() const {
    const int from = std::clamp(std::min(anchor_, cursor_), 0, static_cast<int>(text_.size()));
    const int to = std::clamp(std::max(anchor_, cursor_), 0, static_cast<int>(text_.size()));
    return text_.mid(from, to - from);
}

void TextWidget::selectAll() {
    anchor_ = 0;
    cursor_ = static_cast<int>(text_.size());
    update();
}

int TextWidget::indexAt(QPointF point) const {
    const std::vector<DrawnLine> lines = drawnLines();
    if (lines.empty()) return 0;
    const double height = lineHeight();
    std::size_t row = 0;
    while (row + 1 < lines.size() && point.y() >= lines[row].origin.y() + height)
        ++row;
    const DrawnLine& line = lines[row];
    if (point.y() < line.origin.y() && row == 0) return line.start;
    const double x = point.x() - line.origin.x();
    int index = 0;
    for (; index < line.text.size(); ++index) {
        // Past the middle of a character is after it.
        const double before = advance(line.text.left(index));
        const double after = advance(line.text.left(index + 1));
        if (x < (before + after) / 2) break;
    }
    return line.start + index;
}

void TextWidget::copySelection() const {
    const QString selected = selectedText();
    if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected);
}

void TextWidget::mousePressEvent(QMouseEvent* event) {
    if (!selectable_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    anchor_ = cursor_ = indexAt(event->position());
    setFocus(Qt::MouseFocusReason);
    update();
}

void TextWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!selectable_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    cursor_ = indexAt(event->position());
    update();
}

void TextWidget::keyPressEvent(QKeyEvent* event) {
    if (selectable_ && event->matches(QKeySequence::Copy)) return copySelection();
    if (selectable_ && event->matches(QKeySequence::SelectAll)) return selectAll();
    QWidget::keyPressEvent(event);
}

void TextWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (!selectable_) return QWidget::contextMenuEvent(event);
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Copy"), this, [this] { copySelection(); });
    copy->setEnabled(!selectedText().isEmpty());
    menu.addAction(tr("Select All"), this, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

} // namespace qc
