#include "app/desktop/DesktopPlatform.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdio>

namespace qc {

namespace {
std::string defaultsPath(const std::string& configFolder) {
    if (configFolder.empty()) return FileDefaults::defaultPath();
    return configFolder + "/defaults.json";
}
} // namespace

std::unique_ptr<X11Desktop> DesktopPlatform::openX11() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        X11Desktop::Toolkit toolkit{
            qtWindowServer_, qtWorkspace_, qtPanels_, x11 ? x11->connection() : nullptr, [] {
                const QRect main = QtWindowServer::mainGeometry();
                return ScreenPoint{static_cast<double>(main.x()), static_cast<double>(main.y())};
            }};
        return X11Desktop::open(std::move(toolkit));
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fprintf(stderr,
                     "quietcurtain: on Wayland other applications' windows cannot be seen, so they are "
                     "not covered, the desktop cover and the backdrop stay behind every window, and "
                     "hot keys and held pastes do not work; the other protections run.\n");
    }
    return nullptr;
}

DesktopPlatform::DesktopPlatform(const std::string& configFolder) : defaults_(defaultsPath(configFolder)) {
    if (x11_) {
        x11Events_ = std::make_unique<QSocketNotifier>(x11_->eventDescriptor(), QSocketNotifier::Read);
        QObject::connect(x11Events_.get(), &QSocketNotifier::activated, [this] { x11_->dispatchEvents(); });
    }
    hotKeys_.refuseHandler = true;
    keyEvents_.refuseTaps = true;
}

DesktopPlatform::~DesktopPlatform() {
    background_.shutdown();
}

} // namespace qc
