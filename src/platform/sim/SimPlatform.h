#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimCameras.h"
#include "platform/sim/SimEventStore.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimHttp.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimPorts.h"
#include "platform/sim/SimRunLoop.h"
#include "platform/sim/SimShell.h"

namespace qc {

// Every port in memory on a virtual clock. Tests and the scenario runner build one per run; the defaults
// can be handed over to a new SimPlatform to model a restart on the same stored settings.
class SimPlatform {
public:
    SimPlatform() = default;
    explicit SimPlatform(Date start) : runLoop(start) {}
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    SimRunLoop runLoop;
    SimBackground background{runLoop};
    SimDefaults defaults;
    SimEnvironment environment;
    SimSounds sounds;
    SimWindowServer windowServer;
    SimShell shell;
    SimAudioHardware audioHardware;
    SimCameras cameras;
    SimHttp http{runLoop};
    SimPasteboard pasteboard;
    SimEventStore eventStore;
    SimHotKeys hotKeys;
    SimAlerts alerts;

    Platform& platform() { return platform_; }

private:
    Platform platform_{runLoop,       background, defaults, environment, sounds,     windowServer, shell,
                       audioHardware, cameras,    http,     pasteboard,  eventStore, hotKeys,      alerts};
};

} // namespace qc
