#pragma once

#include "platform/Background.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "platform/Shell.h"
#include "platform/Sounds.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace qc {

// One bundle of port references; SimPlatform and the desktop platform own the implementations.
struct Platform {
    RunLoop& runLoop;
    Background& background;
    Defaults& defaults;
    Environment& environment;
    Sounds& sounds;
    WindowServer& windowServer;
    Shell& shell;
    Workspace& workspace;
    Panels& panels;
};

} // namespace qc
