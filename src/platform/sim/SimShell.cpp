#include "platform/sim/SimShell.h"

namespace qc {

std::optional<ScreenInfo> SimShell::mainScreen() const {
    if (!mainIndex || *mainIndex >= screenList.size()) return std::nullopt;
    return screenList[*mainIndex];
}

} // namespace qc
