/*
 * Gathers the simulated ports into the one Platform handed to callers, and copies the desktop's
 * state from one simulated run to the next. The header declares platform_ after the ports and
 * builds it through make({}), so make binds to ports that already exist.
 */
#include "platform/sim/SimPlatform.h"

namespace qc {

SimPlatform::SimPlatform() = default;

SimPlatform::SimPlatform(Date start) : runLoop(start) {}

SimPlatform::~SimPlatform() = default;

void SimPlatform::carryDesktopFrom(const SimPlatform& before) {
    windowServer.carryOver(before.windowServer, SimWorkspace::ownPid);
    workspace.carryOver(before.workspace);
    audioHardware.carryOver(before.audioHardware);
    cameras.devices = before.cameras.devices;
    pasteboard = before.pasteboard;
    accessibility.trusted = before.accessibility.trusted;
}

Platform SimPlatform::make(const Replacements& r) {
    Defaults& store = r.defaults ? *r.defaults : defaults;
    AudioHardware& audio = r.audioHardware ? *r.audioHardware : audioHardware;
    Cameras& cams = r.cameras ? *r.cameras : cameras;
    Processes& children = r.processes ? *r.processes : processes;
    Sounds& chimes = r.sounds ? *r.sounds : sounds;
    // The members background, http and processes were bound to the member runLoop when they were
    // built, so a loop replaced here does not move them.
    RunLoop& loop = r.runLoop ? *r.runLoop : runLoop;
    EventStore& calendars = r.eventStore ? *r.eventStore : eventStore;
    return Platform{loop,            background, store,   environment, chimes,     windowServer,   shell,
                    audio,           cams,       http,    pasteboard,  calendars,  systemSettings, workspace,
                    panels,          children,   hotKeys, alerts,      keyEvents,  accessibility,  openPanel,
                    localKeyMonitor, loginItems};
}

} // namespace qc
