#include "app/desktop/DesktopPlatform.h"

#include "adapters/qt/QtWebView.h"
#include "adapters/x11input/X11Accessibility.h"
#include "adapters/x11input/X11Connection.h"
#include "adapters/x11input/X11HotKeys.h"
#include "adapters/x11input/X11KeyEvents.h"
#include "adapters/x11input/X11Pasteboard.h"
#include "shortcuts/DoNotDisturb.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <xcb/xcb.h>

namespace qc {

namespace {
// How long an answer on the desktop's do-not-disturb stands, and how long the first text waits for one.
constexpr auto kDoNotDisturbKept = std::chrono::seconds(5);
constexpr double kDoNotDisturbFirstWait = 0.25;

std::optional<std::string> nameOf(std::optional<shortcuts::Desktop> desktop) {
    if (!desktop) return std::nullopt;
    switch (*desktop) {
    case shortcuts::Desktop::gnome:
        return "GNOME";
    case shortcuts::Desktop::xfce:
        return "Xfce";
    case shortcuts::Desktop::dunst:
        return "dunst";
    case shortcuts::Desktop::mako:
        return "mako";
    }
    return std::nullopt;
}

std::string defaultsPath(const std::string& configFolder) {
    if (configFolder.empty()) return FileDefaults::defaultPath();
    return configFolder + "/defaults.json";
}
} // namespace

namespace {
// Whether a window was made on Qt's own connection: the server gives each client a range of identifiers.
X11Pasteboard::ToolkitWindow qtWindows() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* qt = x11 ? x11->connection() : nullptr;
    if (!qt) return {};
    const xcb_setup_t* setup = xcb_get_setup(qt);
    return [base = setup->resource_id_base, mask = setup->resource_id_mask](std::uint32_t window) {
        return window != 0 && (window & ~mask) == base;
    };
}
} // namespace

// A connection of its own to the X server, read on the main loop whenever the server has sent something.
// The paste keys and the clipboard's changes come on it, so the guard judges a paste in the server's order.
struct DesktopPlatform::X11Keyboard {
    X11Keyboard(RunLoop& runLoop, Pasteboard& toolkitPasteboard)
        : connection(runLoop), clipboardReads(runLoop, 1),
          pasteboard(connection, toolkitPasteboard, qtWindows(), clipboardReads) {}
    X11Connection connection;
    // The clipboard's owner is another program, which may take seconds to answer or never do: its text
    // is read on a worker of its own, so that the other jobs never wait behind a read. Destroyed after
    // the pasteboard, which ends a read under way.
    ThreadBackground clipboardReads;
    X11HotKeys hotKeys{connection};
    X11KeyEvents keyEvents{connection};
    X11Pasteboard pasteboard;
    X11Accessibility accessibility;
    std::unique_ptr<QSocketNotifier> readable;
};

std::unique_ptr<DesktopPlatform::X11Keyboard>
DesktopPlatform::openX11Keyboard(RunLoop& runLoop, Pasteboard& toolkitPasteboard) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto keyboard = std::make_unique<X11Keyboard>(runLoop, toolkitPasteboard);
    if (!keyboard->connection.usable()) return nullptr;
    keyboard->readable = std::make_unique<QSocketNotifier>(keyboard->connection.fd(), QSocketNotifier::Read);
    QObject::connect(keyboard->readable.get(), &QSocketNotifier::activated,
                     [connection = &keyboard->connection] { connection->dispatchPending(); });
    return keyboard;
}

HotKeys& DesktopPlatform::hotKeysPort() {
    if (x11Keyboard_) return x11Keyboard_->hotKeys;
    return hotKeys_;
}

KeyEvents& DesktopPlatform::keyEventsPort() {
    if (x11Keyboard_) return x11Keyboard_->keyEvents;
    return keyEvents_;
}

Pasteboard& DesktopPlatform::pasteboardPort() {
    if (x11Keyboard_ && x11Keyboard_->pasteboard.usable()) return x11Keyboard_->pasteboard;
    return pasteboard_;
}

Accessibility& DesktopPlatform::accessibilityPort() {
    if (x11Keyboard_) return x11Keyboard_->accessibility;
    return accessibility_;
}

Panels& DesktopPlatform::panelsPort() {
    if (x11_) return x11_->panels();
    if (layerShell_) return *layerShell_;
    return qtPanels_;
}

std::unique_ptr<LayerShellPanels> DesktopPlatform::openLayerShell() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return nullptr;
    return LayerShellPanels::open(qtPanels_);
}

std::unique_ptr<X11Desktop> DesktopPlatform::openX11() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        X11Desktop::Toolkit toolkit{
            qtWindowServer_, qtWorkspace_, qtPanels_, x11 ? x11->connection() : nullptr, [] {
                const QRect main = QtWindowServer::mainGeometry();
                return ScreenPoint{static_cast<double>(main.x()), static_cast<double>(main.y())};
            }};
        auto desktop = X11Desktop::open(std::move(toolkit));
        if (desktop) {
            // X11 stacks the panels: the toolkit only maps their windows.
            qtPanels_.leaveStacking();
            // A plain X session runs no compositing manager, where round panels need a window shape.
            qtPanels_.shapeRoundedPanels([x11 = desktop.get()] { return x11->compositing(); });
        }
        return desktop;
    }
    return nullptr;
}

shortcuts::SettingsQuery DesktopPlatform::settingsQuery(Processes& processes) {
    return [&processes](const std::string& program, const std::vector<std::string>& arguments) {
        const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
        if (found.isEmpty()) return false;
        ProcessOptions limited;
        limited.timeLimitSeconds = shortcuts::kSettingsQuerySeconds;
        const auto child = processes.run(found.toStdString(), arguments, limited, nullptr);
        // The limit ends it; the wait only covers its reaping.
        child->waitFor(shortcuts::kSettingsQuerySeconds + 1);
        const auto result = child->result();
        return result && result->succeeded();
    };
}

DesktopPlatform::LowerPanels DesktopPlatform::lowerPanels(bool layerShell) {
    const bool waylandPlugin = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    // Qt through XWayland on a Wayland session: the X server is one client of the compositor, which
    // puts a newly mapped full-screen X window above its own windows, whatever X stacking says.
    const bool waylandSession = waylandPlugin || qgetenv("XDG_SESSION_TYPE") == "wayland" ||
                                !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!waylandSession) return LowerPanels::x11Stacking;
    if (waylandPlugin && layerShell) return LowerPanels::layerShell;
    return LowerPanels::none;
}

void DesktopPlatform::sayWhatRuns() const {
    const QString platform = QGuiApplication::platformName();
    std::string line;
    if (platform.startsWith(QLatin1String("wayland")))
        line = "on Wayland other applications' windows cannot be seen, so they are not covered, and hot "
               "keys and held pastes do not work; ";
    else if (platform == QLatin1String("xcb") && lowerPanels_ == LowerPanels::none)
        line = "this is a Wayland session seen through XWayland: windows of other Wayland programs cannot "
               "be seen, so they are not covered, and hot keys and held pastes work only while an X11 "
               "program has the keyboard; ";
    else
        return;
    if (lowerPanels_ == LowerPanels::layerShell)
        line += "the desktop cover and the backdrop lie on the compositor's bottom layer, under every "
                "window; ";
    else
        line += "the compositor cannot keep a window under the others, so the desktop cover and the "
                "backdrop are not shown; ";
    line += "Privacy Mode and the other protections run.";
    std::fprintf(stderr, "quietcurtain: %s\n", line.c_str());
}

LinuxWording::Desktop DesktopPlatform::linuxDesktop(Background& background, shortcuts::SettingsQuery query,
                                                    LowerPanels lower) {
    // Which do-not-disturb the desktop has is asked of the session bus (and of gsettings or xfconf where
    // no notification server answers): a server or bus that does not answer would hold up whoever asks
    // for seconds. So a worker asks, when a text first wants the answer and again when the answer is a
    // few seconds old or the user asks to look again. The first text waits for the first answer a
    // moment, no longer; later texts show the answer last given while a newer one is asked for, and an
    // answer that differs from the one the views show is told to them (Wording::changed).
    struct Probe {
        std::mutex mutex;
        std::optional<std::string> name;
        std::optional<std::chrono::steady_clock::time_point> answeredAt;
        bool asking = false;
        // The answer the views were last told of, and how to tell them (main thread only).
        std::optional<std::string> told;
        std::function<void()> changed;
    };
    auto probe = std::make_shared<Probe>();
    auto doNotDisturb = [probe, &background, query = std::move(query)] {
        std::unique_lock lock(probe->mutex);
        const bool answered = probe->answeredAt.has_value();
        const bool stale =
            !answered || std::chrono::steady_clock::now() - *probe->answeredAt > kDoNotDisturbKept;
        if (!stale || probe->asking) return probe->name;
        probe->asking = true;
        lock.unlock();
        const Job job = background.run(
            [probe, query] {
                auto name = nameOf(shortcuts::presentDesktop(query));
                std::lock_guard done(probe->mutex);
                probe->name = std::move(name);
                probe->answeredAt = std::chrono::steady_clock::now();
                probe->asking = false;
                return true;
            },
            [probe](const JobResult<bool>& result) {
                std::unique_lock answer(probe->mutex);
                if (!result.ok()) {
                    probe->asking = false;
                    return;
                }
                // A server that came or went changes what the texts say: their views are told, rather
                // than left to show the old name until they are drawn again for another reason.
                if (probe->name == probe->told) return;
                probe->told = probe->name;
                const std::function<void()> changed = probe->changed;
                answer.unlock();
                if (changed) changed();
            });
        if (!answered) background.wait(job, kDoNotDisturbFirstWait);
        lock.lock();
        // The first answer, had in time, is what the views show already.
        if (!answered && probe->answeredAt) probe->told = probe->name;
        return probe->name;
    };
    const std::string folder = shortcuts::ActionsFolder::defaultPath();
    return {QGuiApplication::platformName() == QLatin1String("xcb"), std::move(doNotDisturb), folder,
            lower != LowerPanels::none,
            // The folder and those above it from the home down, looked at afresh each time.
            [folder] {
                return shortcuts::ActionsFolder(folder, shortcuts::ActionsFolder::defaultHome()).distrust();
            },
            // A small file of the user's, read when a text about mako is shown.
            [] { return shortcuts::makoConfigLacking(); },
            [probe](std::function<void()> changed) { probe->changed = std::move(changed); },
            // An answer taken for old, so that the next text asks again, without waiting for it.
            [probe] {
                std::lock_guard lock(probe->mutex);
                if (probe->answeredAt) probe->answeredAt = std::chrono::steady_clock::time_point{};
            }};
}

std::string DesktopPlatform::shortcutsTool() {
    const std::string program = XdgLoginItems::currentExecutable();
    const auto slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    return program.substr(0, slash + 1) + "quietcurtain-shortcuts";
}

DesktopPlatform::DesktopPlatform(const std::string& configFolder)
    : defaults_(defaultsPath(configFolder)), x11Keyboard_(openX11Keyboard(runLoop_, pasteboard_)) {
    if (x11_) {
        x11Events_ = std::make_unique<QSocketNotifier>(x11_->eventDescriptor(), QSocketNotifier::Read);
        QObject::connect(x11Events_.get(), &QSocketNotifier::activated, [this] { x11_->dispatchEvents(); });
    }
    if (lowerPanels_ == LowerPanels::none) qtPanels_.withholdLowerBand();
    sayWhatRuns();
    hotKeys_.refuseHandler = true;
    keyEvents_.refuseTaps = true;
    // Another writer's change to the defaults file (a second copy, an editor) is taken in once per turn
    // of the main loop, before it waits: reads never look at the disk themselves.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        everyTurn_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                      [this] { defaults_.refresh(); });
}

void DesktopPlatform::endChildren() {
    processes_.endAll();
    QtWebView::endCheck();
}

bool DesktopPlatform::endWork(std::chrono::milliseconds limit, std::chrono::milliseconds writeLimit) {
    const auto began = std::chrono::steady_clock::now();
    const auto deadline = began + limit;
    http_.cancelAll();
    background_.shutdown();
    const auto left = [&](std::chrono::steady_clock::time_point until) {
        return std::max(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()),
            std::chrono::milliseconds(0));
    };
    // Another program still writing the file is waited for within the limit of others' work; the write
    // of the user's changes has its own.
    const bool written = defaults_.flushAtQuit(left(began + writeLimit), left(deadline));
    if (!written) defaults_.quitWrites().abandon();
    // The calendar service's reads are cancelled, and its objects let go, within the same deadline.
    const bool calendarsEnded = eventStore_.endWork(deadline);
    return background_.waitUntilIdle(deadline) && calendarsEnded && written;
}

DesktopPlatform::~DesktopPlatform() {
    QObject::disconnect(everyTurn_);
    background_.shutdown();
}

} // namespace qc
