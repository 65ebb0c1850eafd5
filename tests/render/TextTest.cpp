#include "adapters/qt/QtFonts.h"
#include "adapters/qt/QtShell.h"
#include "adapters/qt/TextWidget.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qc::test {
namespace {

std::unique_ptr<TextWidget> makeText(const QString& text, std::optional<int> lineLimit = std::nullopt,
                                     bool fixedWidth = false) {
    auto widget = std::make_unique<TextWidget>();
    widget->setText(text);
    widget->setTextFont(toQFont(Font{13}));
    widget->setLineLimit(lineLimit);
    widget->setFixedSize(fixedWidth, false);
    return widget;
}

TEST(Text, WrapsWithinItsLineLimitUnlessItsWidthIsFixed) {
    const QString sentence =
        QStringLiteral("A long protection summary that cannot fit on one narrow line of a card");
    const double spacing = QFontMetricsF(toQFont(Font{13})).lineSpacing();
    const int line = static_cast<int>(std::ceil(spacing));
    struct Case {
        const char* name;
        std::optional<int> lineLimit;
        bool fixedWidth;
        int fewestLines; // at 120 points wide
        int mostLines;
    };
    for (const Case& c : {Case{"free", std::nullopt, false, 3, 8}, Case{"two lines at most", 2, false, 2, 2},
                          Case{"one line", 1, false, 1, 1}, Case{"fixed width", std::nullopt, true, 1, 1}}) {
        SCOPED_TRACE(c.name);
        const auto text = makeText(sentence, c.lineLimit, c.fixedWidth);
        const TextWidget::Lines narrow = text->linesAt(120);
        EXPECT_GE(narrow.count, c.fewestLines);
        EXPECT_LE(narrow.count, c.mostLines);
        // Cut short only where the limit or the fixed width leaves text out.
        EXPECT_EQ(narrow.truncated, c.lineLimit.has_value() || c.fixedWidth);
        // At its natural width it is one line, whatever the limit.
        EXPECT_EQ(text->linesAt(text->sizeHint().width()).count, 1);
        EXPECT_EQ(text->sizeHint().height(), line);
        if (text->hasHeightForWidth()) {
            EXPECT_EQ(text->heightForWidth(120), static_cast<int>(std::ceil(spacing * narrow.count)));
        }
    }
}

// A text remembers what it measured; a change of its text, font or line limit measures it again, to
// what a text made that way from the start measures.
TEST(Text, MeasuresAgainAfterItsTextFontOrLineLimitChange) {
    const QString first = QStringLiteral("Short words in a card");
    const QString second = QStringLiteral("Unbelievably-long-hyphenated-words wrap differently");
    struct Case {
        const char* name;
        std::function<void(TextWidget&)> change;
        std::function<std::unique_ptr<TextWidget>()> fresh;
    };
    const std::vector<Case> cases{
        {"text", [&](TextWidget& t) { t.setText(second); }, [&] { return makeText(second); }},
        {"font", [](TextWidget& t) { t.setTextFont(toQFont(Font{22})); },
         [&] {
             auto t = makeText(first);
             t->setTextFont(toQFont(Font{22}));
             return t;
         }},
        {"line limit", [](TextWidget& t) { t.setLineLimit(1); }, [&] { return makeText(first, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = makeText(first);
        // Measured at several widths first, as a layout does while it settles.
        for (int width : {40, 80, 120, 160, 200, 240})
            (void)text->heightForWidth(width);
        (void)text->minimumSizeHint();
        c.change(*text);
        const auto expected = c.fresh();
        EXPECT_EQ(text->sizeHint(), expected->sizeHint());
        EXPECT_EQ(text->minimumSizeHint(), expected->minimumSizeHint());
        for (int width : {40, 80, 120, 160, 200, 240})
            EXPECT_EQ(text->heightForWidth(width), expected->heightForWidth(width)) << width;
    }
}

// The lines a text counts at a width, read off one shaping of it, are the lines the text engine itself
// makes of it at that width, and its narrowest width is its longest word.
TEST(Text, CountsTheLinesTheTextEngineMakes) {
    const auto engineLines = [](const QString& text, const QFont& font, int width) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++count;
        }
        layout.endLayout();
        return count;
    };
    const QString texts[] = {
        QStringLiteral("While Privacy Mode is on, watches Ctrl+V, Ctrl+Shift+V and Ctrl+Alt+Shift+V"),
        QStringLiteral("Hyphen-joined words and/or slashes — dashes, (brackets) and “quotes”."),
        QStringLiteral("Doubled  spaces inside,   trailing too  "),
        QStringLiteral("  Leading spaces before the words of a line"),
        QStringLiteral("https://example.com/a/very/long/address/that/fits/no/line/at/all?query=1"),
        QStringLiteral("会議の前にプライバシーモードを自動でオンにします。通知も止めます。"),
        QStringLiteral("Café naïve e\u0301 👩‍💻 emoji 🎉 and marks"),
        QStringLiteral("שלום עולם mixed with English words to wrap"),
        QStringLiteral("Tab\tseparated\u2028forced break"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto widget = makeText(text);
        for (int width = 30; width <= 520; width += 7) {
            if (width >= widget->sizeHint().width()) break;
            EXPECT_EQ(widget->linesAt(width).count, engineLines(text, widget->textFont(), width)) << width;
        }
        double longest = 0;
        const QFontMetricsF metrics(widget->textFont());
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            longest = std::max(longest, metrics.horizontalAdvance(word));
        EXPECT_NEAR(widget->minimumSizeHint().width(), std::ceil(longest), 1);
    }
}

TEST(Text, TabularDigitsKeepANumberAsWideAsAnyOther) {
    const auto ones = makeText(QStringLiteral("11:11"));
    const auto zeros = makeText(QStringLiteral("00:00"));
    EXPECT_NE(ones->sizeHint().width(), zeros->sizeHint().width()); // the font's own digits differ
    ones->setTabularDigits(true);
    zeros->setTabularDigits(true);
    EXPECT_EQ(ones->sizeHint().width(), zeros->sizeHint().width());
}

} // namespace
} // namespace qc::test

namespace qc {
namespace {

// The main menu's Copy holds Ctrl+C in a window that has the menu: a selectable text answers it by name,
// as a text field does.
TEST(Text, TheMenusCopyAndSelectAllReachASelectableText) {
    QtShell shell;
    QWidget window;
    auto* text = new TextWidget(&window);
    text->setText(QStringLiteral("file:///home/u/.config/quietcurtain/shortcuts"));
    text->setSelectable(true, Qt::blue);
    text->resize(text->sizeHint());
    window.show();
    window.activateWindow();
    text->setFocus();
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != text) GTEST_SKIP() << "this platform gives no window the keyboard";
    QGuiApplication::clipboard()->clear();
    shell.sendAction(ShellActions::selectAll);
    shell.sendAction(ShellActions::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text->text());
}

} // namespace
} // namespace qc
