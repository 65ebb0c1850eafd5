#include "protections/ShortcutsAppLauncher.h"

#include "core/Services.h"
#include "platform/Workspace.h"

namespace qc {

void ShortcutsAppLauncher::open(Workspace& workspace) {
    if (const auto location = workspace.applicationLocation(bundleId)) {
        workspace.openApplication(*location);
        return;
    }
    // One that does not open is announced by the workspace, where the window that asked says so.
    workspace.openURL(address);
}

void ShortcutsAppLauncher::open() {
    open(Services::current().platform().workspace);
}

} // namespace qc
