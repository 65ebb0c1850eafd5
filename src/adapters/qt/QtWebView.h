#pragma once

#include "platform/WebView.h"

#include <QWidget>

#include <memory>
#include <string>

class QTimer;

namespace qc {

// The web view of the running program. Where the program asked for pages (showPages) and the web engine
// plugin can start, pages show in the engine and every navigation is put to the delegate first; the
// plugin is loaded on the first such view, after a check in a process of its own that the engine can
// run here. Otherwise (the engine cannot start, the plugin is missing, the engine's process for the page
// ended, the tests, the PNG renders) the view says that it cannot show the page and offers to open it in
// the browser, which it asks of the delegate as a click on a link to the page. A load that has not
// finished within the request's time-out is stopped and reported as failed; a view still waiting for
// the engine's check shortly before that stops waiting and offers the browser.
class QtWebView final : public QWidget, public WebView {
public:
    explicit QtWebView(QWidget* parent = nullptr);
    ~QtWebView() override;

    void setDelegate(WebViewDelegate delegate) override;
    void load(const WebRequest& request) override;
    // Whether load() was called: the page is loaded once, when the view is made.
    bool hasLoaded() const { return hasLoaded_; }

    // Whether this build made the web engine plugin.
    static bool hasEngine();
    // Whether web views that load from now on show pages (only where the build has the engine); the
    // program turns it on, a test of the engine turns it on and back off. Nothing of the engine is
    // loaded until a view loads a page.
    static void showPages(bool on);
    static bool showsPages();
    // The plugin to load, for tests: from now on the engine is checked again, from this file.
    static void useEnginePlugin(const std::string& path);
    // Ends the engine's check where one runs (the program is ending); views waiting for it offer the
    // browser.
    static void endCheck();

    // Where the view's page reports to (the implementation's own part).
    void reportFinished();
    void reportFailed(WebLoadFailure failure);
    NavigationPolicy decide(const NavigationAction& action) const;
    // The engine's process for the page ended: the view offers the browser from now on.
    void engineEnded();
    const WebRequest& request() const { return request_; }

    class Page; // the engine's view, or the message with "Open in Browser"

private:
    // Shows the page in what the engine's check allows, and loads the request.
    void placePage();
    // The engine's check did not end in time: the view stops waiting for it and offers the browser.
    void stopWaitingForEngine();

    WebViewDelegate delegate_;
    WebRequest request_;
    bool hasLoaded_ = false;
    std::unique_ptr<Page> page_;
    QTimer* timeout_;
    QTimer* engineWait_;
};

} // namespace qc
