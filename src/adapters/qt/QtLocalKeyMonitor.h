#pragma once

#include "platform/LocalKeyMonitor.h"

#include <QEvent>
#include <QObject>
#include <map>
#include <optional>

class QKeyEvent;

namespace qc {

// The key events Qt delivers to this program's windows, handed to the monitors installed before any
// widget sees them. Keys are translated to the virtual key codes of the US layout's positions, any other
// key to a code naming its X keysym (KeyCodes), and modifiers as the program's menus use them: Control
// acts as Command, the Super (Meta) key as Control, Alt as Option. Every key press reaches the monitors;
// a swallowed one reaches no widget and triggers no menu shortcut.
class QtLocalKeyMonitor final : public QObject, public LocalKeyMonitor {
public:
    QtLocalKeyMonitor();
    ~QtLocalKeyMonitor() override;

    std::optional<Token> addMonitor(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Token token) override;

    // The event a Qt key press or release stands for; none for the release of a key that is no modifier.
    static std::optional<LocalKeyEvent> translate(const QKeyEvent& event);
    // The modifier flags of Qt's modifiers.
    static std::uint32_t flagsOf(Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dispatch(const LocalKeyEvent& event);

    struct Monitor {
        std::uint64_t mask = 0;
        Handler handler;
    };
    std::map<Token, Monitor> monitors_;
    Token next_ = 1;
    bool filtering_ = false;
    // A shortcut check already handed this key press to the monitors; the press itself follows it.
    struct Handled {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool swallowed = false;
    };
    std::optional<Handled> handledOverride_;
};

} // namespace qc
