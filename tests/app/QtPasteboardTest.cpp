/*
 * Exercises the adapter through the clipboard of QGuiApplication, so an application object must
 * exist before the test runs, and what the clipboard held is replaced.
 */
#include "adapters/qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(QtPasteboard, ReadsBackWhatIsWrittenAndCountsEveryChangeByAnyWriter) {
    QtPasteboard pasteboard;
    const std::int64_t start = pasteboard.changeCount();
    ASSERT_TRUE(pasteboard.setText("na\u00efve \u2713"));
    EXPECT_EQ(pasteboard.text(), "na\u00efve \u2713");
    const std::int64_t afterOwnWrite = pasteboard.changeCount();
    // Only growth is asked for, not a step of exactly one for a write.
    EXPECT_GT(afterOwnWrite, start);

    // Another writer of the same clipboard, as another program's copy arrives.
    QGuiApplication::clipboard()->setText(QStringLiteral("second"));
    EXPECT_EQ(pasteboard.text(), "second");
    EXPECT_GT(pasteboard.changeCount(), afterOwnWrite);

    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(pasteboard.text(), std::nullopt) << "no text is absent, not empty";
}

} // namespace
} // namespace qc
