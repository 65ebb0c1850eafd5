#include "RenderFixture.h"

#include "adapters/qt/QtLocalKeyMonitor.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace qc::test {
namespace {

namespace F = EventFlags;

TEST(QtLocalKeyMonitor, TranslatesQtKeysToVirtualKeyCodesAndFlags) {
    struct Case {
        const char* name;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<LocalKeyEvent> expected;
    };
    const std::vector<Case> cases{
        {"Control is Command", QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 35, F::command | F::shift, "p"}},
        {"Super is Control, Alt is Option", QEvent::KeyPress, Qt::Key_Left,
         Qt::MetaModifier | Qt::AltModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 123, F::control | F::option, std::nullopt}},
        {"a shifted symbol is its key", QEvent::KeyPress, Qt::Key_Exclam,
         Qt::ShiftModifier | Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 18, F::shift | F::command, "1"}},
        {"a function key", QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 111, F::command, std::nullopt}},
        {"escape", QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 53, 0, std::nullopt}},
        // The platform gives a modifier key's event the modifiers held before it.
        {"a modifier pressed", QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier,
         LocalKeyEvent{LocalKeyEvent::Type::flagsChanged, 0, F::shift, std::nullopt}},
        {"a modifier let go", QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::flagsChanged, 0, 0, std::nullopt}},
        {"a key with no code here", QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier, std::nullopt},
        {"a key let go", QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(c.type, c.key, c.modifiers);
        EXPECT_EQ(QtLocalKeyMonitor::translate(event), c.expected);
    }
}

// A window with a text field that has the keyboard, as a settings window's field would.
struct KeyWindow {
    KeyWindow() {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        field->setFocus();
        QCoreApplication::processEvents();
    }
    // Qt asks whether a menu shortcut takes the key before it delivers the press itself.
    void press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(field, &down);
    }
    QWidget window;
    QLineEdit* field = nullptr;
};

TEST(QtLocalKeyMonitor, ASwallowedKeyReachesNoWidgetAndNoShortcut) {
    QtLocalKeyMonitor monitor;
    KeyWindow window;
    std::vector<LocalKeyEvent> heard;
    bool swallow = true;
    const auto token = monitor.addMonitor(KeyEventMask::keyDown, [&](const LocalKeyEvent& event) {
        heard.push_back(event);
        return swallow;
    });
    ASSERT_TRUE(token.has_value());
    int shortcutsFired = 0;
    QAction action(&window.window);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    window.window.addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++shortcutsFired; });
    ASSERT_EQ(QGuiApplication::focusObject(), window.field);

    window.press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("P"));
    ASSERT_EQ(heard.size(), 1u) << "heard once, at the shortcut check";
    EXPECT_EQ(heard[0].keyCode, 35);
    EXPECT_EQ(shortcutsFired, 0) << "no menu shortcut may take it";
    EXPECT_TRUE(window.field->text().isEmpty());

    // Not swallowed: the field types it.
    swallow = false;
    window.press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(window.field->text(), QStringLiteral("a"));

    // Gone: nothing hears the keys any more.
    monitor.removeMonitor(*token);
    swallow = true;
    window.press(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(window.field->text(), QStringLiteral("ab"));
}

} // namespace
} // namespace qc::test
