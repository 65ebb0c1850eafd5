#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimCameras.h"
#include "platform/sim/SimEventStore.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimHttp.h"
#include "platform/sim/SimLocalKeyMonitor.h"
#include "platform/sim/SimLoginItems.h"
#include "platform/sim/SimPanels.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimPorts.h"
#include "platform/sim/SimProcesses.h"
#include "platform/sim/SimRunLoop.h"
#include "platform/sim/SimShell.h"
#include "platform/sim/SimSystemSettings.h"
#include "platform/sim/SimWorkspace.h"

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
    SimSystemSettings systemSettings;
    SimWorkspace workspace{windowServer};
    SimProcesses processes{runLoop};
    SimPanels panels{windowServer, SimWorkspace::ownPid, SimWorkspace::ownName};
    SimHotKeys hotKeys;
    SimLocalKeyMonitor localKeyMonitor;
    SimLoginItems loginItems;
    SimAccessibility accessibility;
    SimAlerts alerts;

    Platform& platform() { return platform_; }
    // The same ports with another defaults store (a benchmark of the real defaults file).
    Platform platformWith(Defaults& store) { return make(store); }

    // Takes over the desktop that an earlier run of the application left: displays, applications,
    // their windows, desktop pictures and files; this application's own panels went with it.
    void carryDesktopFrom(const SimPlatform& before) {
        windowServer.carryOver(before.windowServer, SimWorkspace::ownPid);
        workspace.carryOver(before.workspace);
    }

private:
    Platform make(Defaults& store) {
        return Platform{runLoop,        background,    store,   environment, sounds,     windowServer,
                        shell,          audioHardware, cameras, http,        pasteboard, eventStore,
                        systemSettings, workspace,     panels,  processes,   hotKeys,    localKeyMonitor,
                        loginItems,     accessibility, alerts};
    }
    Platform platform_ = make(defaults);
};

} // namespace qc
