#include "adapters/qt/QtLocalKeyMonitor.h"

#include "platform/HotKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <string_view>
#include <vector>

namespace qc {

namespace {

struct KeyEntry {
    int key;               // Qt::Key
    std::uint16_t code;    // virtual key code
    const char* unshifted; // what the key types without modifiers; null for none
};

// US layout positions. Shifted symbols are listed with the key that types them.
constexpr std::array<KeyEntry, 104> kKeys{{
    {Qt::Key_A, 0, "a"},
    {Qt::Key_S, 1, "s"},
    {Qt::Key_D, 2, "d"},
    {Qt::Key_F, 3, "f"},
    {Qt::Key_H, 4, "h"},
    {Qt::Key_G, 5, "g"},
    {Qt::Key_Z, 6, "z"},
    {Qt::Key_X, 7, "x"},
    {Qt::Key_C, 8, "c"},
    {Qt::Key_V, 9, "v"},
    {Qt::Key_B, 11, "b"},
    {Qt::Key_Q, 12, "q"},
    {Qt::Key_W, 13, "w"},
    {Qt::Key_E, 14, "e"},
    {Qt::Key_R, 15, "r"},
    {Qt::Key_Y, 16, "y"},
    {Qt::Key_T, 17, "t"},
    {Qt::Key_1, 18, "1"},
    {Qt::Key_Exclam, 18, "1"},
    {Qt::Key_2, 19, "2"},
    {Qt::Key_At, 19, "2"},
    {Qt::Key_3, 20, "3"},
    {Qt::Key_NumberSign, 20, "3"},
    {Qt::Key_4, 21, "4"},
    {Qt::Key_Dollar, 21, "4"},
    {Qt::Key_6, 22, "6"},
    {Qt::Key_AsciiCircum, 22, "6"},
    {Qt::Key_5, 23, "5"},
    {Qt::Key_Percent, 23, "5"},
    {Qt::Key_Equal, 24, "="},
    {Qt::Key_Plus, 24, "="},
    {Qt::Key_9, 25, "9"},
    {Qt::Key_ParenLeft, 25, "9"},
    {Qt::Key_7, 26, "7"},
    {Qt::Key_Ampersand, 26, "7"},
    {Qt::Key_Minus, 27, "-"},
    {Qt::Key_Underscore, 27, "-"},
    {Qt::Key_8, 28, "8"},
    {Qt::Key_Asterisk, 28, "8"},
    {Qt::Key_0, 29, "0"},
    {Qt::Key_ParenRight, 29, "0"},
    {Qt::Key_BracketRight, 30, "]"},
    {Qt::Key_BraceRight, 30, "]"},
    {Qt::Key_O, 31, "o"},
    {Qt::Key_U, 32, "u"},
    {Qt::Key_BracketLeft, 33, "["},
    {Qt::Key_BraceLeft, 33, "["},
    {Qt::Key_I, 34, "i"},
    {Qt::Key_P, 35, "p"},
    {Qt::Key_Return, 36, "\r"},
    {Qt::Key_L, 37, "l"},
    {Qt::Key_J, 38, "j"},
    {Qt::Key_Apostrophe, 39, "'"},
    {Qt::Key_QuoteDbl, 39, "'"},
    {Qt::Key_K, 40, "k"},
    {Qt::Key_Semicolon, 41, ";"},
    {Qt::Key_Colon, 41, ";"},
    {Qt::Key_Backslash, 42, "\\"},
    {Qt::Key_Bar, 42, "\\"},
    {Qt::Key_Comma, 43, ","},
    {Qt::Key_Less, 43, ","},
    {Qt::Key_Slash, 44, "/"},
    {Qt::Key_Question, 44, "/"},
    {Qt::Key_N, 45, "n"},
    {Qt::Key_M, 46, "m"},
    {Qt::Key_Period, 47, "."},
    {Qt::Key_Greater, 47, "."},
    {Qt::Key_Tab, 48, "\t"},
    {Qt::Key_Backtab, 48, "\t"},
    {Qt::Key_Space, 49, " "},
    {Qt::Key_QuoteLeft, 50, "`"},
    {Qt::Key_AsciiTilde, 50, "`"},
    {Qt::Key_Backspace, 51, nullptr},
    {Qt::Key_Escape, 53, nullptr},
    {Qt::Key_Enter, 76, "\r"},
    {Qt::Key_F5, 96, nullptr},
    {Qt::Key_F6, 97, nullptr},
    {Qt::Key_F7, 98, nullptr},
    {Qt::Key_F3, 99, nullptr},
    {Qt::Key_F8, 100, nullptr},
    {Qt::Key_F9, 101, nullptr},
    {Qt::Key_F11, 103, nullptr},
    {Qt::Key_F10, 109, nullptr},
    {Qt::Key_F12, 111, nullptr},
    {Qt::Key_Home, 115, nullptr},
    {Qt::Key_PageUp, 116, nullptr},
    {Qt::Key_Delete, 117, nullptr},
    {Qt::Key_F4, 118, nullptr},
    {Qt::Key_End, 119, nullptr},
    {Qt::Key_F2, 120, nullptr},
    {Qt::Key_PageDown, 121, nullptr},
    {Qt::Key_F1, 122, nullptr},
    {Qt::Key_Left, 123, nullptr},
    {Qt::Key_Right, 124, nullptr},
    {Qt::Key_Down, 125, nullptr},
    {Qt::Key_Up, 126, nullptr},
    // Insert stands where the other layout's Help key is.
    {Qt::Key_Insert, 114, nullptr},
    {Qt::Key_F13, 105, nullptr},
    {Qt::Key_F14, 107, nullptr},
    {Qt::Key_F15, 113, nullptr},
    {Qt::Key_F16, 106, nullptr},
    {Qt::Key_F17, 64, nullptr},
    {Qt::Key_F18, 79, nullptr},
    {Qt::Key_F19, 80, nullptr},
}};

// The keypad's own keys (Qt marks their events with the keypad modifier), as the number lock on gives
// them. With it off they move the cursor, and are named by their symbols.
constexpr std::array<KeyEntry, 17> kKeypad{{
    {Qt::Key_0, 82, "0"},
    {Qt::Key_1, 83, "1"},
    {Qt::Key_2, 84, "2"},
    {Qt::Key_3, 85, "3"},
    {Qt::Key_4, 86, "4"},
    {Qt::Key_5, 87, "5"},
    {Qt::Key_6, 88, "6"},
    {Qt::Key_7, 89, "7"},
    {Qt::Key_8, 91, "8"},
    {Qt::Key_9, 92, "9"},
    {Qt::Key_Period, 65, "."},
    {Qt::Key_Asterisk, 67, "*"},
    {Qt::Key_Plus, 69, "+"},
    {Qt::Key_Slash, 75, "/"},
    {Qt::Key_Enter, 76, "\r"},
    {Qt::Key_Minus, 78, "-"},
    {Qt::Key_Equal, 81, "="},
}};

const KeyEntry* find(const auto& table, int key) {
    for (const KeyEntry& entry : table) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Qt names a key that types a character by that character, in capitals.
bool typesCharacter(int key) {
    return key >= 0x20 && key < 0x01000000;
}

// The X keysym of a key that has no place on the US layout, where the event does not carry one (events
// made by a test, or a platform that gives none): its character's, or a function key's beyond F19.
std::uint32_t symbolOf(int key) {
    if (typesCharacter(key)) {
        const char32_t upper = static_cast<char32_t>(key);
        const QString lower = QString::fromUcs4(&upper, 1).toLower();
        const char32_t character = lower.toUcs4().value(0, upper);
        // Latin-1 characters are their own keysyms; the others are Unicode keysyms.
        return character < 0x100 ? character : 0x01000000u + character;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbeu + static_cast<std::uint32_t>(key - Qt::Key_F1);
    return 0; // NoSymbol: names no key
}

// Keysyms whose X names say less than a word would: the keypad's keys (with the number lock off they
// move the cursor, but they are still the keys of their digits), the media keys and the keys named in
// abbreviations.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 48> kKeysymNames{{
    {0xff80, "Num Space"},
    {0xff89, "Num Tab"},
    {0xff8d, "Num Enter"},
    {0xff95, "Num 7"},
    {0xff96, "Num 4"},
    {0xff97, "Num 8"},
    {0xff98, "Num 6"},
    {0xff99, "Num 2"},
    {0xff9a, "Num 9"},
    {0xff9b, "Num 3"},
    {0xff9c, "Num 1"},
    {0xff9d, "Num 5"},
    {0xff9e, "Num 0"},
    {0xff9f, "Num ."},
    {0xffaa, "Num *"},
    {0xffab, "Num +"},
    {0xffac, "Num ,"},
    {0xffad, "Num -"},
    {0xffae, "Num ."},
    {0xffaf, "Num /"},
    {0xffbd, "Num ="},
    {0xff13, "Pause"},
    {0xff14, "Scroll Lock"},
    {0xff15, "SysRq"},
    {0xff61, "Print"},
    {0xff63, "Insert"},
    {0xff67, "Menu"},
    {0xff6b, "Break"},
    {0xff50, "Home"},
    {0xff57, "End"},
    {0xff55, "Page Up"},
    {0xff56, "Page Down"},
    {0xffff, "Delete"},
    {0x1008ff11, "Volume Down"},
    {0x1008ff12, "Volume Mute"},
    {0x1008ff13, "Volume Up"},
    {0x1008ff14, "Media Play"},
    {0x1008ff15, "Media Stop"},
    {0x1008ff16, "Media Previous"},
    {0x1008ff17, "Media Next"},
    {0x1008ff1c, "Media Record"},
    {0x1008ff31, "Media Pause"},
    {0x1008ffb2, "Mic Mute"},
    {0x1008ff2c, "Eject"},
    {0x1008ff1d, "Calculator"},
    {0x1008ff19, "Mail"},
    {0x1008ff18, "Home Page"},
    {0x1008ff1b, "Search"},
}};

constexpr std::uint32_t kKeysymF1 = 0xffbe;
constexpr std::uint32_t kKeysymF35 = 0xffe0;
// The X key codes of the keyboard's F13 to F24 (the kernel's, 8 apart), which the usual keyboard map
// gives vendor keysyms (XF86Tools, XF86Launch5...): named by the key the user pressed.
constexpr std::uint32_t kKeycodeF13 = 191;
constexpr std::uint32_t kKeycodeF24 = 202;
constexpr bool isVendorKeysym(std::uint32_t keysym) {
    return (keysym & 0xffff0000u) == 0x10080000u;
}

std::optional<std::string> nameOfKeysym(std::uint32_t keysym, std::uint32_t keycode) {
    if (keysym >= kKeysymF1 && keysym <= kKeysymF35) return "F" + std::to_string(keysym - kKeysymF1 + 1);
    if (isVendorKeysym(keysym) && keycode >= kKeycodeF13 && keycode <= kKeycodeF24)
        return "F" + std::to_string(keycode - kKeycodeF13 + 13);
    for (const auto& [symbol, name] : kKeysymNames) {
        if (symbol == keysym) return std::string(name);
    }
    char buffer[64];
    const int length = xkb_keysym_get_name(keysym, buffer, sizeof buffer);
    if (length <= 0) return std::nullopt;
    std::string_view name(buffer, static_cast<std::size_t>(length));
    // A keysym with no name is written as its number.
    if (name.starts_with("0x")) return std::nullopt;
    // The vendor keys' names start with the vendor's prefix, which desktops leave out.
    if (name.starts_with("XF86") && name.size() > 4) name.remove_prefix(4);
    return std::string(name);
}

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace

QtLocalKeyMonitor::QtLocalKeyMonitor() = default;

QtLocalKeyMonitor::~QtLocalKeyMonitor() {
    if (filtering_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

std::uint32_t QtLocalKeyMonitor::flagsOf(Qt::KeyboardModifiers modifiers) {
    std::uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= EventFlags::shift;
    if (modifiers & Qt::ControlModifier) flags |= EventFlags::command;
    if (modifiers & Qt::MetaModifier) flags |= EventFlags::control;
    if (modifiers & Qt::AltModifier) flags |= EventFlags::option;
    return flags;
}

std::optional<LocalKeyEvent> QtLocalKeyMonitor::translate(const QKeyEvent& event) {
    LocalKeyEvent out;
    out.modifierFlags = flagsOf(event.modifiers());
    if (isModifierKey(event.key())) {
        out.type = LocalKeyEvent::Type::flagsChanged;
        return out;
    }
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride) return std::nullopt;
    // Every key press is a key-down for the monitors, so that one that swallows keys swallows them all.
    out.type = LocalKeyEvent::Type::keyDown;
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (const KeyEntry* entry = keypad ? find(kKeypad, event.key()) : find(kKeys, event.key())) {
        out.keyCode = entry->code;
        if (entry->unshifted) out.charactersIgnoringModifiers = std::string(entry->unshifted);
        return out;
    }
    // Any other key by the symbol the desktop has for it, and by the desktop's name for it where it
    // types nothing.
    const std::uint32_t native = event.nativeVirtualKey();
    const std::uint32_t keysym = native != 0 ? native : symbolOf(event.key());
    out.keyCode = KeyCodes::ofSymbol(keysym);
    if (typesCharacter(event.key())) {
        const char32_t upper = static_cast<char32_t>(event.key());
        out.charactersIgnoringModifiers = QString::fromUcs4(&upper, 1).toLower().toStdString();
    } else if (keysym != 0) {
        out.keyName = nameOfKeysym(keysym, event.nativeScanCode());
    } else if (const QString qtName = QKeySequence(event.key()).toString(); !qtName.isEmpty()) {
        out.keyName = qtName.toStdString();
    }
    return out;
}

std::optional<LocalKeyMonitor::Token> QtLocalKeyMonitor::addMonitor(std::uint64_t mask, Handler handler) {
    auto* app = QCoreApplication::instance();
    if (!app || !handler) return std::nullopt;
    const Token token = next_++;
    monitors_[token] = Monitor{mask, std::move(handler)};
    if (!filtering_) {
        app->installEventFilter(this);
        filtering_ = true;
    }
    return token;
}

void QtLocalKeyMonitor::removeMonitor(Token token) {
    monitors_.erase(token);
    if (monitors_.empty() && filtering_) {
        if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
        filtering_ = false;
        handledOverride_.reset();
    }
}

bool QtLocalKeyMonitor::dispatch(const LocalKeyEvent& event) {
    const std::uint64_t bit =
        event.type == LocalKeyEvent::Type::keyDown ? KeyEventMask::keyDown : KeyEventMask::flagsChanged;
    std::vector<Token> tokens;
    for (const auto& [token, monitor] : monitors_) {
        if (monitor.mask & bit) tokens.push_back(token);
    }
    // Newest first; a handler may remove monitors, its own among them.
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        auto found = monitors_.find(*it);
        if (found == monitors_.end()) continue;
        Handler handler = found->second.handler;
        if (handler(event)) return true;
    }
    return false;
}

bool QtLocalKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // A key event goes to the object with the keyboard first (the focus widget, or the window when none
    // has it), then, while nothing takes it, to its parents: the monitors hear it once, at the first.
    QObject* first = QWidget::keyboardGrabber();
    if (!first) first = QGuiApplication::focusObject();
    if (watched != first) return false;
    auto& keyEvent = static_cast<QKeyEvent&>(*event);
    if (type == QEvent::KeyRelease && !isModifierKey(keyEvent.key())) return false;
    if (type == QEvent::KeyPress && handledOverride_ && handledOverride_->key == keyEvent.key() &&
        handledOverride_->modifiers == keyEvent.modifiers()) {
        const bool swallowed = handledOverride_->swallowed;
        handledOverride_.reset();
        return swallowed;
    }
    const std::optional<LocalKeyEvent> translated = translate(keyEvent);
    if (!translated) return false;
    const bool swallowed = dispatch(*translated);
    if (type == QEvent::ShortcutOverride) {
        // Qt asks first whether a key press may trigger a menu shortcut; a swallowed one may not, and
        // the press that follows is swallowed too, without asking the monitors again.
        handledOverride_ = Handled{keyEvent.key(), keyEvent.modifiers(), swallowed};
        if (swallowed) event->accept();
        return swallowed;
    }
    return swallowed;
}

} // namespace qc
