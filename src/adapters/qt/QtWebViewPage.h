#pragma once

#include "adapters/qt/QtWebView.h"

#include <functional>
#include <memory>

namespace qc {

// What shows the page inside a QtWebView: made on its first load, by the engine's plugin where it can
// start, by the fallback otherwise.
class QtWebView::Page {
public:
    virtual ~Page() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const WebRequest& request) = 0;
    // Stops the load quietly: the view reports the time-out itself.
    virtual void stopForTimeout() = 0;

    // The engine's page, or none where the engine cannot start. Calls then() once that is known: at
    // once where it is, else after the engine's check, unless the view is gone by then.
    static void whenEngineKnown(QtWebView& view, std::function<void(std::unique_ptr<Page>)> then);
    // The message with "Open in Browser", for builds and runs without the engine.
    static std::unique_ptr<Page> makeFallback(QtWebView& view);
};

} // namespace qc
