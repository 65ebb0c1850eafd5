#include "adapters/x11input/X11Accessibility.h"

namespace qc {

bool X11Accessibility::isProcessTrusted(bool /*prompt*/) {
    return true;
}

} // namespace qc
