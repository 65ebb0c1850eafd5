#pragma once

#include "platform/Signal.h"
#include "platform/WindowServer.h"

#include <optional>
#include <string>
#include <vector>

namespace qc {

// Names of the actions sent through the application.
namespace ShellActions {
inline constexpr const char* openPreferences = "openPreferences";
inline constexpr const char* refreshStatusItemBadge = "refreshStatusItemBadge";
// The application object answers these itself.
inline constexpr const char* about = "orderFrontStandardAboutPanel:";
inline constexpr const char* hide = "hide:";
inline constexpr const char* terminate = "terminate:";
// The focused text view answers these.
inline constexpr const char* undo = "undo:";
inline constexpr const char* redo = "redo:";
inline constexpr const char* cut = "cut:";
inline constexpr const char* copy = "copy:";
inline constexpr const char* paste = "paste:";
inline constexpr const char* selectAll = "selectAll:";
} // namespace ShellActions

// One item of the main menu. A separator has neither title nor action.
struct ShellMenuItem {
    std::string title;
    std::string action;
    // The key that chooses it together with the platform's command key; an upper-case letter adds Shift.
    std::string keyEquivalent;

    bool isSeparator() const { return title.empty() && action.empty(); }
    static ShellMenuItem separator() { return {}; }
    bool operator==(const ShellMenuItem&) const = default;
};

// A submenu of the main menu; the application menu has no title of its own.
struct ShellMenu {
    std::string title;
    std::vector<ShellMenuItem> items;

    bool operator==(const ShellMenu&) const = default;
};

// The status item's picture: the shield filled or outlined, and what it says to assistive technology.
struct StatusIcon {
    bool active = false;
    std::string accessibilityDescription;

    bool operator==(const StatusIcon&) const = default;
};

// The application's item in the system status bar (the menu bar's right end, a panel's tray).
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // The desktop shows the item (a crowded bar may hide it).
    virtual bool isVisible() const = 0;
    virtual bool hasButton() const = 0;
    // The frame of the window that holds the button, in screen coordinates; none when the button is in
    // no window.
    virtual std::optional<ScreenRect> buttonWindowFrame() const = 0;

    virtual std::optional<StatusIcon> image() const = 0;
    virtual void setImage(const StatusIcon& icon) = 0;
    // The text after the icon (the item grows with it).
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setToolTip(const std::string& text) = 0;
    virtual void setAccessibilityLabel(const std::string& text) = 0;

    // The user clicked the button.
    Signal<> clicked;
};

// Who the application asks: the application delegate.
class ShellDelegate {
public:
    virtual ~ShellDelegate() = default;
    // Runs the named action when the delegate answers it; false when it does not.
    virtual bool perform(const std::string& action) = 0;
    // The confirming quit (see Shell).
    virtual void quitConfirmingIfProtected() = 0;
    // The user launched the application again while it runs; true when the delegate handled it.
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;
    // The application is about to end: the last work before the process goes.
    virtual void applicationWillTerminate() = 0;
};

// The application object: what the views ask of the application, and what the application delegate
// asks of the desktop (the main menu, the status item, activation, the end of the process).
class Shell {
public:
    virtual ~Shell() = default;

    // Sends a named action to the application, with no target and no sender: the first object in the
    // responder chain that answers it runs it (the focused text view answers the editing actions, the
    // application object "terminate:", "hide:" and the about panel, the delegate the rest, such as
    // "openPreferences").
    virtual void sendAction(const std::string& name) = 0;
    // The confirming quit of the popover and the settings sidebar: while Privacy Mode is on the user is
    // asked first, and only a confirmation goes on to end the application; otherwise it ends at once.
    virtual void quitConfirmingIfProtected() = 0;

    // The delegate the application asks (none: nobody answers).
    virtual void setDelegate(ShellDelegate* delegate) = 0;
    // Installs the main menu: its items send their actions through sendAction when chosen, also by
    // their key equivalents.
    virtual void setMainMenu(const std::vector<ShellMenu>& menus) = 0;
    // A new item in the system status bar, owned by the shell for the life of the process; null when
    // the desktop has no status bar at all.
    virtual StatusItem* makeStatusItem() = 0;
    // Brings the application to the front, ignoring other applications.
    virtual void activate() = 0;
    // Ends the application: the delegate's applicationWillTerminate runs (once), then the process ends
    // with status 0.
    virtual void terminate() = 0;

    // Sent each time the application becomes the active one (the user comes back to it from another
    // application, System Settings for instance).
    Signal<> didBecomeActive;
};

} // namespace qc
