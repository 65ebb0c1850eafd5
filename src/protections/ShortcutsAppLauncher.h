#pragma once

namespace qc {

class Workspace;

// Opens the Shortcuts application, where the user makes the two Shortcuts the Focus switching runs: the
// installed application when the desktop knows it, else its "shortcuts://" address.
struct ShortcutsAppLauncher {
    static constexpr const char* bundleId = "com.apple.shortcuts";
    static constexpr const char* address = "shortcuts://";

    static void open(Workspace& workspace);
    // Through the current Services' workspace.
    static void open();
};

} // namespace qc
