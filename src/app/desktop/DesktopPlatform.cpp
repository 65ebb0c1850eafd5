#include "app/desktop/DesktopPlatform.h"

namespace qc {

namespace {
std::string defaultsPath(const std::string& configFolder) {
    if (configFolder.empty()) return FileDefaults::defaultPath();
    return configFolder + "/defaults.json";
}
} // namespace

DesktopPlatform::DesktopPlatform(const std::string& configFolder) : defaults_(defaultsPath(configFolder)) {
    hotKeys_.refuseHandler = true;
    keyEvents_.refuseTaps = true;
}

DesktopPlatform::~DesktopPlatform() {
    background_.shutdown();
}

} // namespace qc
