#include "adapters/qt/TextWidget.h"

#include "adapters/qt/GraphicWidgets.h"

#include <QFontMetricsF>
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

TextWidget::TextWidget(QWidget* parent) : QWidget(parent) {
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

void TextWidget::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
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
    naturalWidth_.reset();
    heightAt_.reset();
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
    const QFontMetricsF metrics(font_);
    int width = 0;
    if (wraps()) {
        // Wrapping text may narrow down to its longest word.
        double longest = 0;
        for (const QString& word :
             text_.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            longest = std::max(longest, metrics.horizontalAdvance(word));
        width = static_cast<int>(std::ceil(longest));
    } else {
        // A single line may shorten to a few letters and an ellipsis.
        width = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("Ww…"))));
    }
    return {std::min(width, natural.width()), static_cast<int>(std::ceil(lineHeight()))};
}

bool TextWidget::hasHeightForWidth() const {
    return wraps();
}

int TextWidget::heightForWidth(int width) const {
    if (!heightAt_ || heightAt_->first != width)
        heightAt_ = {width, static_cast<int>(std::ceil(lineHeight() * std::max(1, linesAt(width).count)))};
    return heightAt_->second;
}

void TextWidget::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_);
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);

    const QFontMetricsF metrics(font_);
    const double height = lineHeight();
    const int available = width();
    const int limit = lineLimit_.value_or(std::numeric_limits<int>::max());
    const bool fits = available >= sizeHint().width();

    // Lay out every line first, then centre the block vertically in the widget.
    std::vector<QString> shown;
    bool truncated = false;
    for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
        if (static_cast<int>(shown.size()) >= limit) {
            truncated = true;
            break;
        }
        if (!wraps() || fits || paragraph.isEmpty()) {
            shown.push_back(paragraph);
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
            shown.push_back(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        // The last line shown carries the rest of its paragraph, to be cut with an ellipsis.
        if (truncated) shown.back() = paragraph.mid(lastStart);
    }
    const double blockHeight = height * static_cast<double>(shown.size());
    double y = std::max(0.0, (this->height() - blockHeight) / 2);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QString line = shown[i];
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
        drawLine(painter, QPointF(x, y + metrics.ascent()), line);
        y += height;
    }
}

} // namespace qc
