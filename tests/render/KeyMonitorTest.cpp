/*
 * Checks the key monitor from both ends. The first test hands translate single Qt events and
 * compares the whole result: type, key code, flags, text and name, or nothing for an event that is
 * not reported. The second sends keys to a real text field beside a menu shortcut and follows the
 * handler's answer: true keeps the key from both, false lets the field type it. Keys with a known
 * virtual code use that number, such as 35 for P; the others get a code that KeyCodes::ofSymbol
 * makes from their X keysym.
 */
#include "RenderFixture.h"

#include "adapters/qt/QtLocalKeyMonitor.h"
#include "platform/HotKeys.h"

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
    // The two X values stand last and default to 0, so a row can leave them out when Qt's own key
    // is all the event offers.
    struct Case {
        const char* name;
        QEvent::Type type;
        int key;
        // For a modifier key these are the modifiers before the event, so its own effect has to be
        // worked in. Shift pressed with none held gives F::shift; Control let go while Control is
        // listed gives 0.
        Qt::KeyboardModifiers modifiers;
        // Empty when the event is not reported at all, as for an ordinary key let go.
        std::optional<LocalKeyEvent> expected;
        std::uint32_t keysym = 0;  // what the X server says the key is (none from events made here)
        // Tells apart two keys that share a keysym. 0x1008ff45 is named F14 on key 192 but Launch5
        // on key 150; the code expected is the same for both, as it comes from the keysym.
        std::uint32_t keycode = 0; // the server's code of the key pressed
    };
    const std::vector<Case> cases{
        {"Control is Command", QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 35, F::command | F::shift, "p", std::nullopt}},
        {"Super is Control, Alt is Option", QEvent::KeyPress, Qt::Key_Left,
         Qt::MetaModifier | Qt::AltModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 123, F::control | F::option, std::nullopt,
                       std::nullopt}},
        {"a shifted symbol is its key", QEvent::KeyPress, Qt::Key_Exclam,
         Qt::ShiftModifier | Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 18, F::shift | F::command, "1", std::nullopt}},
        {"a function key", QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 111, F::command, std::nullopt, std::nullopt}},
        {"escape", QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 53, 0, std::nullopt, std::nullopt}},
        // The platform gives a modifier key's event the modifiers held before it.
        {"a modifier pressed", QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier,
         LocalKeyEvent{LocalKeyEvent::Type::flagsChanged, 0, F::shift, std::nullopt, std::nullopt}},
        {"a modifier let go", QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::flagsChanged, 0, 0, std::nullopt, std::nullopt}},
        {"a key let go", QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier, std::nullopt},
        // Keys beyond the US layout's letters and signs.
        {"F13", QEvent::KeyPress, Qt::Key_F13, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 105, F::command, std::nullopt, std::nullopt}},
        {"F19", QEvent::KeyPress, Qt::Key_F19, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 80, F::command, std::nullopt, std::nullopt}},
        {"Insert", QEvent::KeyPress, Qt::Key_Insert, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 114, F::command, std::nullopt, std::nullopt}},
        {"the keypad's 1 is not the 1 above the letters", QEvent::KeyPress, Qt::Key_1,
         Qt::ControlModifier | Qt::KeypadModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 83, F::command, "1", std::nullopt}},
        {"the keypad's Enter", QEvent::KeyPress, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, 76, F::option, "\r", std::nullopt}},
        {"the keypad's End (number lock off), by its keysym, named as its digit", QEvent::KeyPress,
         Qt::Key_End, Qt::ControlModifier | Qt::KeypadModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0xff9c), F::command, std::nullopt,
                       "Num 1"},
         0xff9c},
        {"a letter of another layout, by its keysym", QEvent::KeyPress, Qt::Key_Odiaeresis,
         Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0xf6), F::command, "\u00F6",
                       std::nullopt},
         0xf6},
        {"the same letter from an event without a keysym", QEvent::KeyPress, Qt::Key_Odiaeresis,
         Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0xf6), F::command, "\u00F6",
                       std::nullopt}},
        {"a Cyrillic letter, by its keysym", QEvent::KeyPress, 0x0417, Qt::AltModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0x6da), F::option, "\u0437",
                       std::nullopt},
         0x6da},
        {"a Cyrillic letter without a keysym is a Unicode keysym", QEvent::KeyPress, 0x0417, Qt::AltModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0x01000437), F::option, "\u0437",
                       std::nullopt}},
        {"a media key", QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0x1008ff14), 0, std::nullopt,
                       "Media Play"},
         0x1008ff14},
        {"a function key beyond F19", QEvent::KeyPress, Qt::Key_F20, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0xffd1), F::command, std::nullopt,
                       "F20"},
         0xffd1},
        {"F35 from an event without a keysym", QEvent::KeyPress, Qt::Key_F35, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0xffe0), F::command, std::nullopt,
                       "F35"}},
        {"Pause", QEvent::KeyPress, Qt::Key_Pause, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0xff13), F::command, std::nullopt,
                       "Pause"},
         0xff13},
        {"any other keysym by its X name, without the vendor's prefix", QEvent::KeyPress, Qt::Key_unknown,
         Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0x1008ff8f), F::command, std::nullopt,
                       "WebCam"},
         0x1008ff8f},
        {"a dead key by its X name", QEvent::KeyPress, Qt::Key_Dead_Acute, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0xfe51), F::command, std::nullopt,
                       "dead_acute"},
         0xfe51},
        {"a key nobody can name is still a key press", QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0), 0, std::nullopt, std::nullopt}},
        // The usual keyboard map gives the keyboard's F13 and F14 vendor keysyms.
        {"the keyboard's F13", QEvent::KeyPress, Qt::Key_Tools, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0x1008ff81), F::command, std::nullopt,
                       "F13"},
         0x1008ff81, 191},
        {"the keyboard's F14", QEvent::KeyPress, Qt::Key_Launch5, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0x1008ff45), F::command, std::nullopt,
                       "F14"},
         0x1008ff45, 192},
        {"the same keysym on another key", QEvent::KeyPress, Qt::Key_Launch5, Qt::ControlModifier,
         LocalKeyEvent{LocalKeyEvent::Type::keyDown, KeyCodes::ofSymbol(0x1008ff45), F::command, std::nullopt,
                       "Launch5"},
         0x1008ff45, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: Qt takes the server's key code as the native scan code and the keysym
        // as the native virtual key. The last 0 is for the native modifiers.
        const QKeyEvent event(c.type, c.key, c.modifiers, c.keycode, c.keysym, 0);
        EXPECT_EQ(QtLocalKeyMonitor::translate(event), c.expected);
    }
}

// A window with a text field that has the keyboard, as a settings window's field would.
struct KeyWindow {
    // The window takes ownership of the layout and of the field added to it, so field stays valid
    // as long as the window does and is not deleted here.
    KeyWindow() {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        field->setFocus();
        // Lets the window system's answers to show and activate arrive, so that the field has the
        // focus before the first key is sent.
        QCoreApplication::processEvents();
    }
    // Qt asks whether a menu shortcut takes the key before it delivers the press itself.
    void press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        // Sent at once rather than queued, so a test can check the outcome as soon as press
        // returns.
        QApplication::sendEvent(field, &down);
    }
    QWidget window;
    QLineEdit* field = nullptr;
};

// The stages share one monitor and one list, so the number of keys heard keeps growing: 1, then 4,
// then 5, where it stays once the monitor is removed.
TEST(QtLocalKeyMonitor, ASwallowedKeyReachesNoWidgetAndNoShortcut) {
    QtLocalKeyMonitor monitor;
    KeyWindow window;
    std::vector<LocalKeyEvent> heard;
    // Held by reference in the handler, so the test can change the answer without registering a
    // new monitor.
    bool swallow = true;
    const auto token = monitor.addMonitor(KeyEventMask::keyDown, [&](const LocalKeyEvent& event) {
        heard.push_back(event);
        return swallow;
    });
    // The token is read again to remove the monitor, so the test cannot go on without one.
    ASSERT_TRUE(token.has_value());
    int shortcutsFired = 0;
    QAction action(&window.window);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    // A shortcut works once its action belongs to a widget. Without this the count would stay 0
    // for the wrong reason.
    window.window.addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++shortcutsFired; });
    // The field must really have the keyboard; otherwise its staying empty would say nothing about
    // swallowing.
    ASSERT_EQ(QGuiApplication::focusObject(), window.field);

    window.press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("P"));
    // One press can come by twice, as the shortcut question and as the press itself, but the
    // handler must hear it once.
    ASSERT_EQ(heard.size(), 1u) << "heard once, at the shortcut check";
    EXPECT_EQ(heard[0].keyCode, 35);
    EXPECT_EQ(shortcutsFired, 0) << "no menu shortcut may take it";
    EXPECT_TRUE(window.field->text().isEmpty());

    // Keys with no place on the US layout are heard and swallowed too.
    window.press(Qt::Key_Odiaeresis, Qt::NoModifier, QStringLiteral("\u00F6"));
    window.press(Qt::Key_F13, Qt::ControlModifier, QString());
    window.press(Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"));
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[1].keyCode, KeyCodes::ofSymbol(0xf6));
    EXPECT_EQ(heard[2].keyCode, 105u);
    // The keypad's 7 has a code of its own, 89, because the event carries the keypad modifier.
    EXPECT_EQ(heard[3].keyCode, 89u);
    EXPECT_TRUE(window.field->text().isEmpty());

    // Not swallowed: the field types it.
    swallow = false;
    window.press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A key that is let through is still heard; the answer decides only what happens to it
    // afterwards.
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(window.field->text(), QStringLiteral("a"));

    // Gone: nothing hears the keys any more.
    monitor.removeMonitor(*token);
    // Set back to true so that the next check means something: if the handler were still asked, it
    // would swallow the b, and the field would stay at "a" instead of reaching "ab".
    swallow = true;
    window.press(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(window.field->text(), QStringLiteral("ab"));
}

} // namespace
} // namespace qc::test
