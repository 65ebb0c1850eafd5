#include "protections/DesktopHider.h"

#include "core/Services.h"

namespace qc {

DesktopHider::DesktopHider(Services& services) : services_(services) {}

DesktopHider& DesktopHider::shared() {
    return Services::current().get<DesktopHider>();
}

void DesktopHider::setDesktopHidden(bool /*hidden*/, bool /*hideIcons*/, bool /*hideWidgets*/) {}
void DesktopHider::reapplyIfActive() {}

} // namespace qc
