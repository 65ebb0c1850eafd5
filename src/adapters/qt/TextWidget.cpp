/*
 * Measures, wraps, paints and selects plain text. Setters that affect measurement end in
 * changed(), which drops the cached results; the const size and layout methods fill them again on
 * demand. Lines are broken in one of two ways: from positions read once off a shaped paragraph, or
 * by QTextLayout at each width when that is not possible. Counting lines for a height and laying
 * them out for drawing choose between the two by the same tests, and must go on doing so, or the
 * height asked for would not match the lines drawn. Painting and hit testing share one set of
 * drawn lines.
 */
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
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qc {

namespace {

// When wrapping, a word wider than the line is broken inside; breakLines() cannot do that and
// leaves such paragraphs to the engine. Without wrapping, a paragraph becomes one line to read
// positions from.
QTextOption wrapOption(bool wrap) {
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

// Paragraphs longer than this are laid out by the engine at each width: reading a place off a shaped
// line walks the line from its start.
constexpr qsizetype kLongestShapedParagraph = 2000;

// Text the engine lays out in ways a line read off one shaped line would not: right-to-left runs, which
// it reorders, forced line breaks and tabs, whose stops count from the start of each line, and white
// space that leads a paragraph.
bool needsEngineLayout(const QString& text) {
    // One match anywhere sends the whole text to the engine, since shaped() then returns nothing
    // for any paragraph.
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        if (!paragraph.isEmpty() && paragraph.front().isSpace()) return true;
    for (const QChar c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QLatin1Char('\t'))
            return true;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Calls each(start, end) for every word of text: a run of characters other than the ASCII white space
// (tab, line feed, vertical tab, form feed, carriage return, space), so a no-break space holds its words
// together. A loop rather than a regular expression: the expression engine and its compiled code would
// be loaded for this alone.
template <class Each> void forEachWord(const QString& text, Each each) {
    // The range from tab to carriage return covers the five control characters in one comparison.
    const auto space = [](QChar c) {
        return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        while (i < size && space(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < size && !space(text.at(i)))
            ++i;
        // White space at the end of the text leaves start equal to size, and no empty word is
        // reported. For "  ab c" the calls are (2, 4) and (5, 6), the end being exclusive.
        if (i > start) each(start, i);
    }
}

} // namespace

TextWidget::TextWidget(QWidget* parent)
    : FadingWidget(parent), color_(QColor(Qt::black), &mixColors, [this] { update(); }) {
    // Selection is made from mouse presses and moves, so the widget has to receive them.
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

// Colour has no influence on measurement, so the cached lines and sizes stay and a repaint is
// enough.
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
    // Alignment moves lines sideways without changing their breaks, so the drawn positions are
    // dropped and the measurements kept.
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

// The width that drawLine() will take up. With tabular digits each digit counts one cell, and the
// text between digits is measured as whole runs, which keeps its kerning: "a12b" with a cell of 8
// is the width of "a" plus 16 plus the width of "b". Alignment, highlight and hit testing rely on
// both methods splitting the line alike.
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
    // Draws the text gathered since the last digit and moves the baseline past it. It has to run
    // before a digit is drawn and once more at the end of the line.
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
        // A digit 5 wide in a cell of 8 starts 1.5 in, yet the baseline still moves by the full
        // cell.
        painter.drawText(QPointF(baseline.x() + (cell - metrics.horizontalAdvance(c)) / 2, baseline.y()),
                         QString(c));
        baseline.rx() += cell;
    }
    flush();
}

// Shapes each paragraph once as a single unwrapped line, so that many widths can be tried without
// a new layout. Null means that callers must use the engine. The attempt is marked before any
// return, so a refusal is remembered too, until changed() clears it. Tabular digits are refused
// because the engine's positions know nothing of the cells. The pointer is valid until the next
// changed().
const std::vector<TextWidget::Shaped>* TextWidget::shaped() const {
    if (shapedTried_) return shaped_ ? &*shaped_ : nullptr;
    shapedTried_ = true;
    if (tabularDigits_ || needsEngineLayout(text_)) return nullptr;
    std::vector<Shaped> paragraphs;
    for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
        if (paragraph.size() > kLongestShapedParagraph) return nullptr;
        // An empty paragraph keeps its default entry, as callers look paragraphs up by their
        // position in the split text.
        Shaped& out = paragraphs.emplace_back();
        if (paragraph.isEmpty()) continue;
        QTextLayout layout(paragraph, font_);
        layout.setTextOption(wrapOption(false));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid()) return nullptr;
        out.natural = line.naturalTextWidth();
        // A text that never wraps needs only its width.
        if (!wraps()) continue;
        const auto xAt = [&line](int position) { return line.cursorToX(position); };
        // The pieces between line-break opportunities, each without its trailing white space for its end.
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, paragraph);
        // For "ab cd" the boundaries are 3 and 5. The pieces start at 0 and 3, and their ends are
        // read at 2 and 5, so the space after "ab" does not count against the line's width. A
        // piece of nothing but white space ends where it starts.
        int start = 0;
        for (qsizetype next = breaks.toNextBoundary(); next != -1; next = breaks.toNextBoundary()) {
            if (next <= start) continue;
            int end = static_cast<int>(next);
            while (end > start && paragraph.at(end - 1).isSpace())
                --end;
            out.starts.push_back(start);
            out.startX.push_back(xAt(start));
            out.endX.push_back(end > start ? xAt(end) : out.startX.back());
            start = static_cast<int>(next);
        }
        // The narrowest a wrapping text may be: its longest word, words parted by white space.
        forEachWord(paragraph, [&](qsizetype from, qsizetype to) {
            out.longestWord =
                std::max(out.longestWord, xAt(static_cast<int>(to)) - xAt(static_cast<int>(from)));
        });
    }
    shaped_ = std::move(paragraphs);
    return &*shaped_;
}

std::optional<std::vector<std::size_t>> TextWidget::breakLines(const Shaped& paragraph, int width) {
    // Each line takes as many pieces as end within the width, as the engine wraps at word boundaries;
    // a piece wider than the line by itself is broken inside by the engine instead.
    std::vector<std::size_t> lines;
    // Returns the index of the first piece on each line. With pieces at 0 to 25, 30 to 55 and 60
    // to 85 and a width of 60, the first line takes two pieces, as the second ends at 55, and the
    // result is {0, 2}. Positions run along the unwrapped line, hence the subtraction of the
    // line's left edge. One piece that is too wide gives up the whole paragraph, not just its
    // line.
    const std::size_t pieces = paragraph.starts.size();
    if (pieces == 0) return std::nullopt;
    for (std::size_t piece = 0; piece < pieces;) {
        const double left = paragraph.startX[piece];
        if (paragraph.endX[piece] - left > width) return std::nullopt;
        lines.push_back(piece);
        ++piece;
        while (piece < pieces && paragraph.endX[piece] - left <= width)
            ++piece;
    }
    return lines;
}

// Reserves space for another text: the size hints and the height take the larger of the two, so
// this text can change within that room without moving its neighbours.
void TextWidget::setRoomFor(const QString& text) {
    if (roomText_ == text) return;
    roomText_ = text;
    changed();
}

// Call after any change to the text, the font or the rules that affect size. It brings the
// measuring widget for the reserved text up to date, drops every cached measurement and tells the
// layout.
void TextWidget::changed() {
    if (roomText_.isEmpty()) {
        room_.reset();
    } else {
        // Measured as this text would be, with its font and rules.
        if (!room_) room_ = std::make_unique<TextWidget>();
        // The fields are written directly so that one changed() serves for all of them. The inner
        // widget has no reserved text of its own, so the recursion ends there.
        room_->text_ = roomText_;
        room_->font_ = font_;
        room_->lineLimit_ = lineLimit_;
        room_->fixedWidth_ = fixedWidth_;
        room_->fixedHeight_ = fixedHeight_;
        room_->tabularDigits_ = tabularDigits_;
        room_->changed();
    }
    drawn_.reset();
    naturalWidth_.reset();
    minimumWidth_.reset();
    shaped_.reset();
    shapedTried_ = false;
    heightsAt_.clear();
    QSizePolicy policy = sizePolicy();
    // The policy has to agree with hasHeightForWidth(), and both the line limit and the fixed
    // width can change the answer.
    policy.setHeightForWidth(wraps());
    setSizePolicy(policy);
    updateGeometry();
    update();
}

bool TextWidget::wraps() const {
    // No limit is treated like 2: any limit other than 1 allows wrapping, unless the width is
    // fixed.
    return !fixedWidth_ && lineLimit_.value_or(2) != 1;
}

double TextWidget::lineHeight() const {
    return QFontMetricsF(font_).lineSpacing();
}

// Counts the lines at a width without placing them. The count stops at the line limit and the
// result is then marked truncated.
TextWidget::Lines TextWidget::linesAt(int width) const {
    Lines lines;
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    const int limit = lineLimit_.value_or(std::numeric_limits<int>::max());
    // At its natural width the text needs no wrapping (the layout's own measure may round differently).
    const bool fits = width >= naturalSize().width();
    // Positions are needed just for text that has to wrap; otherwise each paragraph counts as one
    // line.
    const std::vector<Shaped>* shapedParagraphs = wraps() && !fits ? shaped() : nullptr;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        int count = 1;
        std::optional<std::vector<std::size_t>> broken;
        if (shapedParagraphs && !paragraph.isEmpty())
            broken = breakLines((*shapedParagraphs)[static_cast<std::size_t>(p)], std::max(1, width));
        if (broken) {
            count = static_cast<int>(broken->size());
        } else if (wraps() && !fits && !paragraph.isEmpty()) {
            QTextLayout layout(paragraph, font_);
            layout.setTextOption(wrapOption(true));
            layout.beginLayout();
            count = 0;
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                // A width of zero or less is raised to 1, as it is for breakLines() above.
                line.setLineWidth(std::max(1, width));
                ++count;
            }
            layout.endLayout();
        }
        // With a limit of 3, two paragraphs of two lines each give 2 + 2 > 3, so the count becomes
        // 3 and the rest is not examined.
        if (lines.count + count > limit) {
            lines.count = limit;
            lines.truncated = true;
            return lines;
        }
        lines.count += count;
    }
    // Text that does not wrap loses its end through lack of width rather than lack of lines.
    if (!wraps()) lines.truncated = width < naturalSize().width();
    return lines;
}

QSize TextWidget::naturalSize() const {
    if (!naturalWidth_) {
        double widest = 0;
        if (const std::vector<Shaped>* paragraphs = shaped()) {
            for (const Shaped& paragraph : *paragraphs)
                widest = std::max(widest, paragraph.natural);
        } else {
            for (const QString& paragraph : text_.split(QLatin1Char('\n')))
                widest = std::max(widest, advance(paragraph));
        }
        // Rounded up, so that a widget given exactly this width passes the fits tests in linesAt()
        // and layOutLines().
        naturalWidth_ = static_cast<int>(std::ceil(widest));
    }
    // The height counts paragraphs, not wrapped lines: three paragraphs under a limit of 2 are two
    // lines high. The width above takes in all paragraphs, even those past the limit. At least one
    // line is reserved, also for empty text.
    const int paragraphs = static_cast<int>(text_.count(QLatin1Char('\n'))) + 1;
    const int lines = std::min(paragraphs, lineLimit_.value_or(paragraphs));
    return {*naturalWidth_, static_cast<int>(std::ceil(lineHeight() * std::max(1, lines)))};
}

QSize TextWidget::sizeHint() const {
    const QSize natural = naturalSize();
    return room_ ? natural.expandedTo(room_->sizeHint()) : natural;
}

QSize TextWidget::minimumSizeHint() const {
    const QSize own = ownMinimumSize();
    return room_ ? own.expandedTo(room_->minimumSizeHint()) : own;
}

// The size without the reserved text. A fixed width allows no narrowing at all; otherwise the
// height is one line, and the width depends on whether the text may wrap.
QSize TextWidget::ownMinimumSize() const {
    const QSize natural = naturalSize();
    if (fixedWidth_) return natural;
    if (!minimumWidth_) {
        const QFontMetricsF metrics(font_);
        const std::vector<Shaped>* paragraphs = wraps() ? shaped() : nullptr;
        if (paragraphs) {
            // Wrapping text may narrow down to its longest word.
            double longest = 0;
            for (const Shaped& paragraph : *paragraphs)
                longest = std::max(longest, paragraph.longestWord);
            minimumWidth_ = static_cast<int>(std::ceil(longest));
        } else if (wraps()) {
            // The same measure as above for text that could not be shaped: each word is measured
            // by itself.
            double longest = 0;
            forEachWord(text_, [&](qsizetype from, qsizetype to) {
                longest = std::max(longest, metrics.horizontalAdvance(text_.sliced(from, to - from)));
            });
            minimumWidth_ = static_cast<int>(std::ceil(longest));
        } else {
            // A single line may shorten to a few letters and an ellipsis.
            minimumWidth_ = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("Ww…"))));
        }
    }
    // A short text such as "Hi" can be narrower than the sample with the ellipsis, so the natural
    // width caps the minimum.
    return {std::min(*minimumWidth_, natural.width()), static_cast<int>(std::ceil(lineHeight()))};
}

bool TextWidget::hasHeightForWidth() const {
    return wraps();
}

int TextWidget::heightForWidth(int width) const {
    const int own = ownHeightForWidth(width);
    return room_ ? std::max(own, room_->heightForWidth(width)) : own;
}

int TextWidget::ownHeightForWidth(int width) const {
    for (const auto& [at, height] : heightsAt_)
        if (at == width) return height;
    // A layout tends to ask for a few widths again and again, so four answers are kept, and the
    // oldest makes way for a fifth. They hold for the current text and rules; changed() empties
    // the list.
    constexpr std::size_t kRemembered = 4;
    if (heightsAt_.size() == kRemembered) heightsAt_.erase(heightsAt_.begin());
    heightsAt_.emplace_back(width,
                            static_cast<int>(std::ceil(lineHeight() * std::max(1, linesAt(width).count))));
    return heightsAt_.back().second;
}

const std::vector<TextWidget::DrawnLine>& TextWidget::drawnLines() const {
    // The lines are stored with the size they were laid out for, so a resize is noticed here by
    // comparison. The reference is valid until the next layout or reset.
    if (!drawn_ || drawn_->first != size()) drawn_.emplace(size(), layOutLines());
    return drawn_->second;
}

std::vector<TextWidget::DrawnLine> TextWidget::layOutLines() const {
    const QFontMetricsF metrics(font_);
    const double height = lineHeight();
    const int available = width();
    const int limit = lineLimit_.value_or(std::numeric_limits<int>::max());
    const bool fits = available >= naturalSize().width();

    // Lay out every line first, then centre the block vertically in the widget.
    std::vector<DrawnLine> shown;
    bool truncated = false;
    // Index in text_ at which the current paragraph begins. The extra 1 added after each paragraph
    // stands for its line feed: in "ab\ncd" the second begins at 3. Selection depends on these
    // offsets.
    int paragraphStart = 0;
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (std::size_t index = 0; index < static_cast<std::size_t>(paragraphs.size()); ++index) {
        const QString& paragraph = paragraphs[static_cast<qsizetype>(index)];
        // Lines are used up but a paragraph remains, so the last line shown must end in an
        // ellipsis even if it fits.
        if (static_cast<int>(shown.size()) >= limit) {
            truncated = true;
            break;
        }
        // The paragraph is kept whole on one line here; if it is too wide, the loop below shortens
        // it.
        if (!wraps() || fits || paragraph.isEmpty()) {
            shown.push_back({paragraph, paragraphStart, {}});
            paragraphStart += static_cast<int>(paragraph.size()) + 1;
            continue;
        }
        const std::vector<Shaped>* shapedParagraphs = shaped();
        const Shaped* piecesOf = shapedParagraphs ? &(*shapedParagraphs)[index] : nullptr;
        if (auto broken = piecesOf ? breakLines(*piecesOf, std::max(1, available)) : std::nullopt) {
            int lastStart = 0;
            for (std::size_t line = 0; line < broken->size(); ++line) {
                if (static_cast<int>(shown.size()) >= limit) {
                    truncated = true;
                    break;
                }
                lastStart = piecesOf->starts[(*broken)[line]];
                // A line runs up to the start of the next one, so it includes the white space at
                // the break; spaces at its end are trimmed below.
                const int end = line + 1 < broken->size() ? piecesOf->starts[(*broken)[line + 1]]
                                                          : static_cast<int>(paragraph.size());
                shown.push_back({paragraph.mid(lastStart, end - lastStart), paragraphStart + lastStart, {}});
            }
            // Each paragraph that gets this far finds room for at least one line, because a full
            // block leaves the loop at the top. So the last entry belongs to this paragraph, and
            // lastStart is where it begins.
            if (truncated) shown.back().text = paragraph.mid(lastStart);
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
    // A block taller than the widget starts at the top edge, so that its first line stays visible.
    double y = std::max(0.0, (this->height() - blockHeight) / 2);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QString& line = shown[i].text;
        // Trimmed before measuring, or spaces at a break would shift centred and trailing lines
        // and stand before an added ellipsis.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        double lineWidth = advance(line);
        const bool last = i + 1 == shown.size();
        // A line is shortened when it is too wide, with half a unit of tolerance for rounding, or
        // when it is the last one and text follows it. In the second case the ellipsis may itself
        // make the line too wide, and elidedText() then cuts further.
        if ((!fits && lineWidth > available + 0.5) || (last && truncated)) {
            // Text that fits but has more after it still ends in an ellipsis.
            if (lineWidth <= available) line += QStringLiteral("…");
            line = metrics.elidedText(line, Qt::ElideRight, available);
            lineWidth = advance(line);
        }
        double x = 0;
        if (alignment_ == TextAlignment::center) x = (available - lineWidth) / 2;
        if (alignment_ == TextAlignment::trailing) x = available - lineWidth;
        // The origin is the top left corner of the line; paintEvent() adds the ascent to reach the
        // baseline.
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
    // The cursor lies before the anchor after a drag to the left, so the two are put in order
    // first.
    const int from = std::min(anchor_, cursor_);
    const int to = std::max(anchor_, cursor_);
    for (const DrawnLine& line : drawnLines()) {
        if (selectable_ && from < to) {
            // Cuts the selection down to this line. For a selection from 3 to 12 and a line of 5
            // characters starting at 10, a is 0 and b is 2; a line outside the selection gets a
            // equal to b and no highlight.
            const int a = std::clamp(from - line.start, 0, static_cast<int>(line.text.size()));
            const int b = std::clamp(to - line.start, 0, static_cast<int>(line.text.size()));
            if (a < b) {
                const double left = advance(line.text.left(a));
                const double right = advance(line.text.left(b));
                // Filled before the line is drawn, so the highlight lies beneath the letters.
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
    // Equal ends mean that nothing is selected.
    anchor_ = cursor_ = 0;
    // Without focus the widget would get no key presses, and the copy and select-all shortcuts
    // would not work.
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
    // setText() leaves the selection indices alone, so they may lie past the end of a shorter
    // text. The result comes from text_, not from the drawn lines, so a passage hidden behind an
    // ellipsis is copied in full.
    const int from = std::clamp(std::min(anchor_, cursor_), 0, static_cast<int>(text_.size()));
    const int to = std::clamp(std::max(anchor_, cursor_), 0, static_cast<int>(text_.size()));
    return text_.mid(from, to - from);
}

void TextWidget::selectAll() {
    anchor_ = 0;
    cursor_ = static_cast<int>(text_.size());
    update();
}

// Turns a point in the widget into an index in text_. Points above the first line give its start,
// and points below the last line are matched against the last line. With two letters each 10 wide,
// x = 4 gives 0, x = 6 gives 1 and x = 25 gives 2. Prefixes are measured with advance(), so the
// places agree with the highlight, tabular digits included.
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
    // A press drops the old selection and sets both ends; a drag then moves the cursor alone, and
    // the anchor stays where the press was.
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
    // Keys not used here go to the base class, which ignores them, so that a parent widget can
    // handle them.
    QWidget::keyPressEvent(event);
}

void TextWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (!selectable_) return QWidget::contextMenuEvent(event);
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Copy"), this, [this] { copySelection(); });
    copy->setEnabled(!selectedText().isEmpty());
    menu.addAction(tr("Select All"), this, [this] { selectAll(); });
    // exec() returns once the menu has closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

} // namespace qc
