#pragma once

// The meeting point of the program and its web engine plugin (adapters/webengine). The engine is large
// (its own libraries, a graphics stack, helper processes), so the program never links it: the plugin is
// loaded on the first web view that shows a page. The two sides reach each other only through the
// virtual functions below and two plain C entry points, so the plugin needs none of the program's own
// symbols.

#include "platform/WebView.h"

class QWidget;

namespace qc {

// What the plugin's page tells the view that holds it (implemented on the program's side).
class EnginePageOwner {
public:
    virtual NavigationPolicy decide(const NavigationAction& action) = 0;
    virtual void finished() = 0;
    virtual void failed(WebLoadFailure failure) = 0;
    // The engine's process for the page crashed or was killed: the page shows nothing any more.
    virtual void engineEnded() = 0;

protected:
    ~EnginePageOwner() = default;
};

// One page of the engine, made by the plugin. Its widget goes with it, wherever it was placed.
class EnginePage {
public:
    virtual ~EnginePage() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const WebRequest& request) = 0;
    // Stops the load quietly: the owner reports the time-out itself.
    virtual void stopForTimeout() = 0;
};

// The plugin's entry points, by the names it exports them under (extern "C").
// Makes a page that reports to owner; the caller deletes it. Called with a QApplication running.
using MakeEnginePage = EnginePage* (*)(EnginePageOwner* owner);
inline constexpr const char* kMakeEnginePage = "qc_make_engine_page";
// Inside a process of its own (quietcurtain-webengine-check), before any QApplication: starts the
// engine, loads an empty page and returns 0 when it loaded. Anything else, or a process that ends on
// its own, means the engine cannot run here.
using CheckEngine = int (*)(int argc, char** argv);
inline constexpr const char* kCheckEngine = "qc_check_engine";

} // namespace qc
