/*
 * Runs view trees through real Qt widgets to check a sheet that opens as its own modal dialog, and
 * text that can be selected and copied. Each test hosts a Scene in a QtHost on a simulated run
 * loop, grabs the window, then finds the adapter widgets by type and sends them Qt events
 * directly. The sheet test changes its model, runs the loop and settles the widgets before it
 * looks at the dialog again.
 */
#include "RenderFixture.h"

#include "adapters/qt/SheetWidget.h"
#include "adapters/qt/SpinnerWidget.h"
#include "adapters/qt/TextWidget.h"
#include "kit/Builders.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace qc::test {
namespace {

// A window that presents a sheet while `presented`, with a Close button that dismisses it.
struct Presenting {
    bool presented = false;
    // The lambdas capture `this`, so the model must stay in place and outlive the scene that
    // evaluates the tree; the test declares it before the scene for that order of destruction.
    Node tree() {
        return VStack(
            {Text("Window"),
             Sheet(Binding<bool>{[this] { return presented; }, [this](bool on) { presented = on; }}, [this] {
                 return VStack({Text("Sheet content"), Button("Close", [this] { presented = false; })})
                     .frame(200, 120);
             })});
    }
};

TEST(QtHostSheet, ShowsItsContentInAModalDialogOverTheWindowWhilePresented) {
    SimRunLoop runLoop;
    Presenting model;
    Scene scene([&] { return model.tree(); });
    QtHost host(runLoop);
    host.show(scene);
    QWidget& window = *host.widget();
    grabWidget(window, 240);
    auto sheets = widgetsOf<SheetWidget>(window);
    ASSERT_EQ(sheets.size(), 1u);
    SheetWidget& sheet = *sheets.front();
    EXPECT_FALSE(sheet.dialog().isVisible());
    EXPECT_EQ(sheet.size(), QSize(0, 0)); // no room taken in the window

    // The model is a plain struct that notifies nobody, so the test tells the scene of the change
    // itself.
    model.presented = true;
    scene.changed();
    runLoop.runUntilIdle();
    settleWidgets();
    ASSERT_TRUE(sheet.dialog().isVisible());
    EXPECT_TRUE(sheet.dialog().isWindow());
    EXPECT_EQ(sheet.dialog().windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.dialog().size(), QSize(200, 120));
    bool contentInDialog = false;
    for (TextWidget* text : widgetsOf<TextWidget>(sheet.dialog()))
        contentInDialog = contentInDialog || text->text() == QStringLiteral("Sheet content");
    EXPECT_TRUE(contentInDialog);

    // Escape (the dialog's reject) asks the binding; the next evaluation hides the dialog.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the flag is already false on the next line. No
    // scene.changed() follows here: the dismissal itself has to bring about the new evaluation.
    QApplication::sendEvent(&sheet.dialog(), &escape);
    EXPECT_FALSE(model.presented);
    runLoop.runUntilIdle();
    settleWidgets();
    EXPECT_FALSE(sheet.dialog().isVisible());
}

TEST(QtHostText, SelectableTextCanBeSelectedAndCopied) {
    const Node tree = VStack({Text("{\"kind\": \"bug\"}").textSelection(), Text("plain")});
    SimRunLoop runLoop;
    Scene scene([&] { return tree; });
    QtHost host(runLoop);
    host.show(scene);
    QWidget& window = *host.widget();
    grabWidget(window, 240);
    TextWidget* selectable = nullptr;
    TextWidget* plain = nullptr;
    for (TextWidget* text : widgetsOf<TextWidget>(window))
        (text->selectable() ? selectable : plain) = text;
    ASSERT_NE(selectable, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(clickAt(window, centreOf(*plain, window)), plain) << "a plain text lets clicks through";
    EXPECT_EQ(clickAt(window, centreOf(*selectable, window)), selectable);

    // A drag from the left edge to the far right selects everything.
    const QPointF from(0, selectable->height() / 2.0);
    const QPointF to(selectable->width() + 20, selectable->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, from, selectable->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A move changes no button, hence NoButton first; the held left button in the next argument is
    // what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, to, selectable->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(selectable, &press);
    QApplication::sendEvent(selectable, &move);
    EXPECT_EQ(selectable->selectedText(), QStringLiteral("{\"kind\": \"bug\"}"));
    // Sent straight to the widget, so this needs no keyboard focus.
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(selectable, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("{\"kind\": \"bug\"}"));
}

} // namespace
} // namespace qc::test
