/*
 * Gathers the platform's service interfaces into one aggregate, so that code handed a Platform can
 * reach each of them without knowing which implementation stands behind it. The struct holds
 * references alone and adds no behaviour: calls go straight to the bound objects, and copies of
 * the bundle share them.
 */
#pragma once

#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/AudioHardware.h"
#include "platform/Background.h"
#include "platform/Cameras.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/EventStore.h"
#include "platform/HotKeys.h"
#include "platform/Http.h"
#include "platform/KeyEvents.h"
#include "platform/LocalKeyMonitor.h"
#include "platform/LoginItems.h"
#include "platform/OpenPanel.h"
#include "platform/Panels.h"
#include "platform/Pasteboard.h"
#include "platform/Processes.h"
#include "platform/RunLoop.h"
#include "platform/Shell.h"
#include "platform/Sounds.h"
#include "platform/SystemSettings.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace qc {

// One bundle of port references; SimPlatform and the desktop platform own the implementations.
struct Platform {
    // Being references, the members must all be bound when the bundle is made and cannot be
    // rebound later; the objects must outlive it. Positional initialisation follows this order.
    RunLoop& runLoop;
    Background& background;
    Defaults& defaults;
    Environment& environment;
    Sounds& sounds;
    WindowServer& windowServer;
    Shell& shell;
    AudioHardware& audioHardware;
    Cameras& cameras;
    Http& http;
    Pasteboard& pasteboard;
    EventStore& eventStore;
    SystemSettings& systemSettings;
    Workspace& workspace;
    Panels& panels;
    Processes& processes;
    HotKeys& hotKeys;
    Alerts& alerts;
    KeyEvents& keyEvents;
    Accessibility& accessibility;
    OpenPanel& openPanel;
    LocalKeyMonitor& localKeyMonitor;
    LoginItems& loginItems;
};

} // namespace qc
