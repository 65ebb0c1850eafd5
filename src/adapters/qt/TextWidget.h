#pragma once

#include "adapters/qt/FadingWidget.h"
#include "adapters/qt/Motion.h"

#include "kit/Font.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextLayout;

namespace qc {

// A text as the kit lays it out: as wide as its longest line when there is room, wrapping at word
// boundaries when there is not (unless its width is fixed), up to a line limit, the last line shown
// ending in an ellipsis when text is left over. Its preferred size is its unwrapped size; its height
// follows the width it is given.
class TextWidget final : public FadingWidget {
    Q_OBJECT

public:
    explicit TextWidget(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setTextFont(const QFont& font);
    const QFont& textFont() const { return font_; }
    void setColor(const QColor& color, const Motion& motion = {});
    // The colour it goes to, and the one drawn now (they differ while the colour animates).
    QColor color() const { return color_.target(); }
    QColor drawnColor() const { return color_.value(); }
    void setLineLimit(std::optional<int> lines);
    void setTextAlignment(TextAlignment alignment);
    void setFixedSize(bool width, bool height);
    // Digits drawn in cells of one width, so that counting numbers keep their place.
    void setTabularDigits(bool tabular);
    // Takes at least the room this text would take, measured with the same font and rules but never
    // drawn, nor read out as the widget's text: a line that changes keeps the room of its longest form.
    void setRoomFor(const QString& text);
    // Lets the user select the text with the pointer (or all of it from the keyboard or the context
    // menu) and copy it; the selection is drawn in highlight.
    void setSelectable(bool selectable, const QColor& highlight);
    bool selectable() const { return selectable_; }
    QString selectedText() const;
    // The main menu's Copy and Select All reach the focused widget by these names (QtShell), the keys
    // of those menu items with them.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void copy() const { copySelection(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The lines the text takes at a width, after the line limit, and whether some text did not fit.
    struct Lines {
        int count = 0;
        bool truncated = false;
    };
    Lines linesAt(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // One line as drawn: its text (shortened with an ellipsis where it is cut), where its first
    // character stands in text_, and the top-left corner it is drawn from.
    struct DrawnLine {
        QString text;
        int start = 0;
        QPointF origin;
    };
    // The lines at the widget's present size: laid out once, then kept until the text, its look or the
    // size changes (every repaint around the text would otherwise lay it out again).
    const std::vector<DrawnLine>& drawnLines() const;
    std::vector<DrawnLine> layOutLines() const;
    // The position in text_ nearest to a point: between the characters either side of it.
    int indexAt(QPointF point) const;
    void copySelection() const;

    // One paragraph shaped once, kept as the places where a line may start: the natural width, the
    // narrowest width and the lines at any width are read off it rather than shaping the text again for
    // each (shaping is most of what measuring a text costs). Texts it cannot stand for (right-to-left
    // runs, tabular digits, very long paragraphs) are laid out by the text engine at each width.
    struct Shaped {
        double natural = 0;
        double longestWord = 0;
        // Where each piece between two line-break opportunities starts, and the x of its start and of
        // its end without its trailing white space, from the start of the paragraph (for a text that
        // wraps only).
        std::vector<int> starts;
        std::vector<double> startX;
        std::vector<double> endX;
    };
    // The shaped paragraphs of the text, or none where it is laid out by the engine at each width.
    const std::vector<Shaped>* shaped() const;
    // The pieces of one shaped paragraph each line at a width starts with (indices into starts), or
    // none when a piece is wider than the line by itself and must be broken inside.
    static std::optional<std::vector<std::size_t>> breakLines(const Shaped& paragraph, int width);

    bool wraps() const;
    double lineHeight() const;
    // The text's own sizes, without the room it keeps for another.
    QSize naturalSize() const;
    QSize ownMinimumSize() const;
    int ownHeightForWidth(int width) const;
    void changed();
    // The width of one line as drawn, and its drawing, with tabular digits when asked for.
    double advance(const QString& line) const;
    void drawLine(QPainter& painter, QPointF baseline, const QString& line) const;

    mutable std::optional<std::pair<QSize, std::vector<DrawnLine>>> drawn_;
    QString text_;
    QFont font_;
    Tween<QColor> color_;
    std::optional<int> lineLimit_;
    TextAlignment alignment_ = TextAlignment::leading;
    bool fixedWidth_ = false;
    bool fixedHeight_ = false;
    bool tabularDigits_ = false;
    bool selectable_ = false;
    QColor highlight_;
    QString roomText_;
    // Measures roomText_; never shown.
    std::unique_ptr<TextWidget> room_;
    // The selection runs between the anchor (where the pointer went down) and the cursor; empty when
    // they meet.
    int anchor_ = 0;
    int cursor_ = 0;
    // Unwrapped and narrowest widths, and the heights at the last few widths asked for, measured once
    // per text and font (a layout asks again and again, at a few widths, while it settles).
    mutable std::optional<int> naturalWidth_;
    mutable std::optional<int> minimumWidth_;
    mutable std::optional<std::vector<Shaped>> shaped_;
    mutable bool shapedTried_ = false;
    mutable std::vector<std::pair<int, int>> heightsAt_;
};

} // namespace qc
