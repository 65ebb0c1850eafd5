#pragma once

#include "kit/Component.h"
#include "platform/Background.h"

#include <memory>

namespace qc {

// What the application delegate asks, during the launch and the quit, of the subsystems around it. The
// composition root serves it (Composition::registerServices); tests install a recorder in its place.
class Subsystems {
public:
    virtual ~Subsystems() = default;

    // First in the launch: puts right what a run that ended without its quit sequence left behind (the
    // wallpaper, then a Focus this application switched on).
    virtual void restoreIfInterrupted() = 0;
    // After the hot keys: live-call detection and calendar auto-arm begin.
    virtual void startMonitoring() = 0;
    // In the quit, after Privacy Mode went off: starts switching off a Focus this application switched
    // on. The job is that work, for the quit to wait on; an invalid job when there is nothing to wait for.
    virtual Job relinquishBeforeQuit() = 0;
    // The root view of the settings window, built the first time the window opens.
    virtual std::unique_ptr<Component> makeSettingsView() = 0;
};

} // namespace qc
