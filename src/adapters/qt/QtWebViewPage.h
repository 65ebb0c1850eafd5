#pragma once

#include "adapters/qt/QtWebView.h"

#include <memory>

namespace qc {

// What shows the page inside a QtWebView: made on its first load, by the engine's implementation where
// the build has one and the program prepared it, by the fallback otherwise.
class QtWebView::Page {
public:
    virtual ~Page() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const WebRequest& request) = 0;
    // Stops the load quietly: the view reports the time-out itself.
    virtual void stopForTimeout() = 0;

    static std::unique_ptr<Page> make(QtWebView& view);
    // The message with "Open in Browser", for builds and runs without the engine.
    static std::unique_ptr<Page> makeFallback(QtWebView& view);
};

} // namespace qc
