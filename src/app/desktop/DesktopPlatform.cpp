#include "app/desktop/DesktopPlatform.h"

#include "adapters/x11input/X11Accessibility.h"
#include "adapters/x11input/X11Connection.h"
#include "adapters/x11input/X11HotKeys.h"
#include "adapters/x11input/X11KeyEvents.h"

#include <QGuiApplication>
#include <QSocketNotifier>

namespace qc {

namespace {
std::string defaultsPath(const std::string& configFolder) {
    if (configFolder.empty()) return FileDefaults::defaultPath();
    return configFolder + "/defaults.json";
}
} // namespace

// A connection of its own to the X server, read on the main loop whenever the server has sent something.
struct DesktopPlatform::X11Keyboard {
    explicit X11Keyboard(RunLoop& runLoop) : connection(runLoop) {}
    X11Connection connection;
    X11HotKeys hotKeys{connection};
    X11KeyEvents keyEvents{connection};
    X11Accessibility accessibility;
    std::unique_ptr<QSocketNotifier> readable;
};

std::unique_ptr<DesktopPlatform::X11Keyboard> DesktopPlatform::x11Keyboard(RunLoop& runLoop) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto keyboard = std::make_unique<X11Keyboard>(runLoop);
    if (!keyboard->connection.usable()) return nullptr;
    keyboard->readable = std::make_unique<QSocketNotifier>(keyboard->connection.fd(), QSocketNotifier::Read);
    QObject::connect(keyboard->readable.get(), &QSocketNotifier::activated,
                     [connection = &keyboard->connection] { connection->dispatchPending(); });
    return keyboard;
}

HotKeys& DesktopPlatform::hotKeysPort() {
    if (x11_) return x11_->hotKeys;
    return hotKeys_;
}

KeyEvents& DesktopPlatform::keyEventsPort() {
    if (x11_) return x11_->keyEvents;
    return keyEvents_;
}

Accessibility& DesktopPlatform::accessibilityPort() {
    if (x11_) return x11_->accessibility;
    return accessibility_;
}

DesktopPlatform::DesktopPlatform(const std::string& configFolder)
    : defaults_(defaultsPath(configFolder)), x11_(x11Keyboard(runLoop_)) {
    hotKeys_.refuseHandler = true;
    keyEvents_.refuseTaps = true;
}

DesktopPlatform::~DesktopPlatform() {
    background_.shutdown();
}

} // namespace qc
