#pragma once

#include "adapters/canberra/CanberraSounds.h"
#include "adapters/http/CurlHttp.h"
#include "adapters/posix/FileDefaults.h"
#include "adapters/posix/LinuxCameras.h"
#include "adapters/posix/PosixEnvironment.h"
#include "adapters/posix/PosixProcesses.h"
#include "adapters/posix/ThreadBackground.h"
#include "adapters/posix/XdgLoginItems.h"
#include "adapters/posix/XdgSystemSettings.h"
#include "adapters/qt/QtAlerts.h"
#include "adapters/qt/QtLocalKeyMonitor.h"
#include "adapters/qt/QtOpenPanel.h"
#include "adapters/qt/QtPanels.h"
#include "adapters/qt/QtPasteboard.h"
#include "adapters/qt/QtRunLoop.h"
#include "adapters/qt/QtShell.h"
#include "adapters/qt/QtWindowServer.h"
#include "adapters/qt/QtWorkspace.h"
#include "adapters/wayland/LayerShellPanels.h"
#include "adapters/x11/X11Desktop.h"
#include "app/desktop/CalendarService.h"
#include "app/desktop/LinuxWording.h"
#include "app/desktop/SoundServerAudio.h"
#include "platform/Platform.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimKeyEvents.h"
#include "platform/sim/SimPorts.h"
#include "protections/NotificationShield.h"
#include "protections/ShortcutsAppLauncher.h"
#include "shortcuts/ActionsFolder.h"
#include "shortcuts/DoNotDisturb.h"

#include <QMetaObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace qc {

// The ports of the running program on this desktop: the Qt event loop, worker threads, the defaults
// file, the process environment, the application shell (tray icon, menus, windows), alerts, the screens,
// panels, opening addresses, running programs, microphones through the sound server and the video
// devices, the key events of its own windows, the login item (an autostart entry), the system's
// settings pages where this desktop has them, the clipboard, the chimes from the desktop's sound theme,
// and the Shortcuts tool served by quietcurtain-shortcuts beside the program. When Qt runs on X11, global hot
// keys and the paste keys of every application come from key grabs on the X server. The user's calendars
// come from the desktop's calendar service where it answers on the session bus (where it does not, a
// request for access is answered that it is not running). Ports with no real implementation here are
// served by their simulated ones (elsewhere than on X11 global hot keys, the keyboard tap and the
// Accessibility trust), so the program runs everywhere and says no more than it knows. Without a
// sound server or a camera the detection simply sees no microphone or camera in use. A QApplication
// must exist first.
//
// Where Qt runs on X11, other applications' windows, the running applications and the covers' stacking
// come from the X server (X11Desktop); elsewhere (Wayland) the program says once which protections
// cannot act and runs the rest. On a Wayland session the desktop cover and the backdrop are shown only
// where the compositor keeps them under every window (lowerPanels()): where Qt runs on Wayland and the
// compositor offers the layer shell, they lie under every window as layer surfaces (LayerShellPanels);
// the switch and every other protection work either way.
class DesktopPlatform {
public:
    // configFolder: where defaults.json lives; empty for $XDG_CONFIG_HOME/quietcurtain.
    explicit DesktopPlatform(const std::string& configFolder = {});
    // Lets the background go quiet first, so no result arrives while the ports are taken apart.
    ~DesktopPlatform();
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // The end of the process, once the quit sequence has run: requests in flight are cancelled and jobs
    // not yet begun dropped within `limit`, and the defaults written within `writeLimit` (the user's own
    // changes are given longer than others' work: a slow disk may take seconds). False when something
    // still runs then (a job that ignores cancellation, a disk that does not answer): the caller ends the
    // process without waiting for it, which the destructors would; a write still under way is abandoned
    // first, so that no temporary file is left.
    bool endWork(std::chrono::milliseconds limit, std::chrono::milliseconds writeLimit);
    // Ends every program the process started for its own work that still runs (the Shortcuts' process
    // groups, the desktop's settings probes, the web engine's check), at the quit. What the opener
    // started for the user (a browser, a file manager) was handed off and lives on.
    void endChildren();
    // What ends the Shortcuts' children from any thread, also after this is gone.
    std::function<void()> childrenEnder() const { return processes_.ender(); }

    Platform& platform() { return platform_; }
    FileDefaults& defaults() { return defaults_; }
    QtShell& shell() { return shell_; }
    // The X11 desktop where Qt runs on X11, else none.
    const X11Desktop* x11Desktop() const { return x11_.get(); }

    // quietcurtain-shortcuts in the folder of the running program; empty when that is not known.
    static std::string shortcutsTool();

    // How the panels below ordinary windows (the desktop cover, the backdrop) are kept under every window
    // on this desktop. This one answer decides whether they are shown at all (see QtPanels::LowerBand)
    // and what the texts and the launch line say of them.
    enum class LowerPanels {
        // An X server alone stacks windows: the X11 adapter keeps the panels just above the desktop.
        x11Stacking,
        // A Wayland compositor with layer shell puts them on its background and bottom layers.
        layerShell,
        // A Wayland session without layer shell for this program (Qt on weston or GNOME, or Qt on
        // XWayland, whose windows the compositor stacks among its own): nothing keeps a window under the
        // others, so the panels are not shown.
        none,
    };
    // layerShell: whether a layer-shell client of this program's own has opened on the compositor.
    static LowerPanels lowerPanels(bool layerShell = false);

    // What the texts name on this desktop: key grabs where Qt runs on X11, the do-not-disturb that
    // quietcurtain-shortcuts switches (asked on `background`, which must outlive the result, with
    // settings commands run by `query`), the folder of the user's own actions.
    static LinuxWording::Desktop linuxDesktop(Background& background,
                                              shortcuts::SettingsQuery query = shortcuts::querySettings,
                                              LowerPanels lower = lowerPanels());
    // Runs a desktop's settings command as a child of this program's own work (ended at the quit), within
    // its time limit.
    static shortcuts::SettingsQuery settingsQuery(Processes& processes);

private:
    std::unique_ptr<X11Desktop> openX11();
    std::unique_ptr<LayerShellPanels> openLayerShell();
    // Says once at the launch what this desktop lets the program do and not do.
    void sayWhatRuns() const;

    QtRunLoop runLoop_;
    ThreadBackground background_{runLoop_};
    FileDefaults defaults_;
    QtPanels qtPanels_;
    // Where Qt runs on Wayland and the compositor offers the layer shell, the panels below ordinary
    // windows (the desktop cover, the backdrop) lie under every window there; none elsewhere.
    std::unique_ptr<LayerShellPanels> layerShell_ = openLayerShell();
    const LowerPanels lowerPanels_ = lowerPanels(layerShell_ != nullptr);
    // The program's texts as they are true on this desktop.
    // Its settings commands are children of the program's own work (processes_ serves them once made).
    LinuxWording wording_{linuxDesktop(background_, settingsQuery(processes_), lowerPanels_)};
    PosixEnvironment environment_{&wording_};
    CanberraSounds sounds_;
    QtWindowServer qtWindowServer_;
    QtShell shell_;
    // The sound server's module is loaded by the first read, with the first detection pass.
    SoundServerAudio audioHardware_;
    LinuxCameras cameras_{background_};
    CurlHttp http_{background_};
    // The clipboard as Qt sees it; on X11 the guard reads it through the key connection instead (see
    // pasteboardPort), and Qt serves this program's own copies and writes.
    QtPasteboard pasteboard_;
    // The desktop's calendar service, opened on a thread of its own while the launch goes on.
    CalendarServiceStore eventStore_{runLoop_};
    // The Shortcuts tool is our own quietcurtain-shortcuts, installed beside the program. The quit waits
    // for the do-not-disturb's runs 1.2 seconds in all: well inside the two seconds the whole quit may
    // take (main.cpp), while a switch of the desktop's do-not-disturb takes a small part of it.
    static constexpr double kQuitWaitSeconds = 1.2;
    PosixProcesses processes_{runLoop_, {{NotificationShield::toolPath, shortcutsTool()}}, kQuitWaitSeconds};
    // "Open Shortcuts" opens the folder of the user's own actions.
    QtWorkspace qtWorkspace_{processes_,
                             {{ShortcutsAppLauncher::bundleId, shortcuts::ActionsFolder::defaultPath()}}};
    std::unique_ptr<X11Desktop> x11_ = openX11();
    std::unique_ptr<QSocketNotifier> x11Events_;
    QMetaObject::Connection everyTurn_;
    WindowServer& windowServer_ = x11_ ? x11_->windowServer() : qtWindowServer_;
    Workspace& workspace_ = x11_ ? x11_->workspace() : qtWorkspace_;
    Panels& panels_ = panelsPort();
    XdgSystemSettings systemSettings_{workspace_, XdgLoginItems::defaultFolder()};
    // Without X11 there are no global hot keys: both hot keys show as unavailable.
    SimHotKeys hotKeys_;
    QtLocalKeyMonitor localKeyMonitor_;
    XdgLoginItems loginItems_{XdgLoginItems::defaultFolder(), XdgLoginItems::currentExecutable()};
    QtAlerts alerts_;
    // Without X11 no key tap sees the keyboard: taps are refused, so the paste guard reports that it
    // cannot run rather than guarding keys it never sees.
    SimKeyEvents keyEvents_;
    SimAccessibility accessibility_;
    QtOpenPanel openPanel_;
    // The keyboard of the X server Qt runs on; null on any other platform.
    struct X11Keyboard;
    static std::unique_ptr<X11Keyboard> openX11Keyboard(RunLoop& runLoop, Pasteboard& toolkitPasteboard);
    std::unique_ptr<X11Keyboard> x11Keyboard_;
    Panels& panelsPort();
    HotKeys& hotKeysPort();
    KeyEvents& keyEventsPort();
    Pasteboard& pasteboardPort();
    Accessibility& accessibilityPort();
    Platform platform_{
        runLoop_,         background_,      defaults_,       environment_,    sounds_,
        windowServer_,    shell_,           audioHardware_,  cameras_,        http_,
        pasteboardPort(), eventStore_,      systemSettings_, workspace_,      panels_,
        processes_,       hotKeysPort(),    alerts_,         keyEventsPort(), accessibilityPort(),
        openPanel_,       localKeyMonitor_, loginItems_};
};

} // namespace qc
