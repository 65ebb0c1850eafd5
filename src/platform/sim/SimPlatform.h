#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimCameras.h"
#include "platform/sim/SimEventStore.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimHttp.h"
#include "platform/sim/SimKeyEvents.h"
#include "platform/sim/SimLocalKeyMonitor.h"
#include "platform/sim/SimLoginItems.h"
#include "platform/sim/SimOpenPanel.h"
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
    // Built and destroyed out of line: the members' constructors and destructors are large, and inline
    // they were compiled again in every test and tool that makes a SimPlatform.
    SimPlatform();
    explicit SimPlatform(Date start);
    ~SimPlatform();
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
    SimAlerts alerts;
    SimKeyEvents keyEvents;
    // The user has granted this application Accessibility.
    SimAccessibility accessibility;
    SimOpenPanel openPanel;

    Platform& platform() { return platform_; }
    // The same ports with some replaced by real ones (a benchmark of the defaults file, a test of the
    // sound server's adapter); the simulated ones stay for the rest.
    struct Replacements {
        RunLoop* runLoop = nullptr;
        Defaults* defaults = nullptr;
        AudioHardware* audioHardware = nullptr;
        Cameras* cameras = nullptr;
        Processes* processes = nullptr;
        Sounds* sounds = nullptr;
        EventStore* eventStore = nullptr;
    };
    Platform platformWith(const Replacements& r) { return make(r); }

    // Takes over the desktop that an earlier run of the application left: displays, applications,
    // their windows, desktop pictures and files, who captures the microphone and which cameras run, the
    // clipboard and the Accessibility permission; this application's own panels and key taps went with it.
    void carryDesktopFrom(const SimPlatform& before);

private:
    Platform make(const Replacements& r);
    Platform platform_ = make({});
};

} // namespace qc
