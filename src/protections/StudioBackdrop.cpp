#include "protections/StudioBackdrop.h"

#include "core/Services.h"

namespace qc {

StudioBackdrop::StudioBackdrop(Services& services) : services_(services) {}

StudioBackdrop& StudioBackdrop::shared() {
    return Services::current().get<StudioBackdrop>();
}

void StudioBackdrop::show() {}
void StudioBackdrop::hide() {}
bool StudioBackdrop::isShown() const {
    return false;
}

} // namespace qc
