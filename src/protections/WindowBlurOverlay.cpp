#include "protections/WindowBlurOverlay.h"

#include "core/Services.h"

namespace qc {

WindowBlurOverlay::WindowBlurOverlay(Services& services) : services_(services) {}

WindowBlurOverlay& WindowBlurOverlay::shared() {
    return Services::current().get<WindowBlurOverlay>();
}

void WindowBlurOverlay::updateAppBlurs(bool /*active*/) {}
std::set<std::uint32_t> WindowBlurOverlay::frontWindowGroup() {
    return {};
}

} // namespace qc
