#include "protections/ShortcutsAppLauncher.h"

#include "core/Services.h"
#include "platform/Workspace.h"

namespace qc {

void ShortcutsAppLauncher::open(Workspace& workspace) {
    if (const auto location = workspace.applicationLocation(bundleId)) {
        workspace.openApplication(*location);
        return;
    }
    // Whether the address opens is not reported: the user sees the application come up or not.
    workspace.openURL(address);
}

void ShortcutsAppLauncher::open() {
    open(Services::current().platform().workspace);
}

} // namespace qc
