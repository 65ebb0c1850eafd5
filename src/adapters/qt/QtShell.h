#pragma once

#include "adapters/qt/QtStatusItem.h"
#include "platform/Shell.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QWidget;

namespace qc {

// The application object on Qt. The main menu's items are actions whose keys (Control where the menus
// say Command) work in every window of the application; a standard window shows the menus in a menu bar
// of its own, as windows do on this desktop. Ending the application runs the delegate's last work once,
// then leaves the Qt event loop with status 0, also when the end comes from the system (SIGTERM, SIGINT,
// SIGHUP, or a session ending).
class QtShell final : public Shell {
public:
    QtShell();
    ~QtShell() override;
    QtShell(const QtShell&) = delete;
    QtShell& operator=(const QtShell&) = delete;

    void sendAction(const std::string& name) override;
    void quitConfirmingIfProtected() override;
    void setDelegate(ShellDelegate* delegate) override { delegate_ = delegate; }
    void setMainMenu(const std::vector<ShellMenu>& menus) override;
    StatusItem* makeStatusItem() override;
    void activate() override;
    void terminate() override;

    // The user launched the program again (a second instance forwarded its launch).
    void reopen();
    // Gives a window the main menu: a menu bar for a standard window, the keys alone for the popover.
    void attachMenus(QWidget& window, bool withMenuBar);
    // Ends the application, as terminate() does, on SIGTERM, SIGINT and SIGHUP. Call once.
    void watchTerminationSignals();

    bool hasTerminated() const { return terminated_; }
    // Sent once when the application begins to end, before the delegate's last work.
    Signal<> terminating;
    // The actions of the main menu's items, in order.
    const std::vector<QAction*>& menuActions() const { return actions_; }

private:
    // Runs the delegate's last work, once; false when it ran already.
    bool beginTerminating();
    void hideApplication();
    void showAbout();

    ShellDelegate* delegate_ = nullptr;
    bool terminated_ = false;
    QObject context_;
    std::vector<std::unique_ptr<QMenu>> menus_;
    std::vector<QAction*> actions_; // owned by their menus
    std::vector<std::unique_ptr<QtStatusItem>> items_;
};

// The key sequence of a menu key equivalent with the platform's command key ("q" is Ctrl+Q, "Z" is
// Ctrl+Shift+Z); empty for none.
QKeySequence keySequenceFor(const std::string& keyEquivalent);

} // namespace qc
