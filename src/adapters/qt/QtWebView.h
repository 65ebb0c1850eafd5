#pragma once

#include "platform/WebView.h"

#include <QWidget>

#include <memory>

class QTimer;

namespace qc {

// The web view of the running program. Where the build has Qt WebEngine and the program prepared it,
// pages show in it and every navigation is put to the delegate first; otherwise (a build without it,
// the tests, the PNG renders) it says that it cannot show the page and offers to open it in the
// browser, which it asks of the delegate as a click on a link to the page. A load that has not finished
// within the request's time-out is stopped and reported as failed.
class QtWebView final : public QWidget, public WebView {
public:
    explicit QtWebView(QWidget* parent = nullptr);
    ~QtWebView() override;

    void setDelegate(WebViewDelegate delegate) override;
    void load(const WebRequest& request) override;
    // Whether load() was called: the page is loaded once, when the view is made.
    bool hasLoaded() const { return hasLoaded_; }

    // Whether this build has Qt WebEngine.
    static bool hasEngine();
    // Has web views made from now on show pages. Qt WebEngine wants this before the QApplication exists.
    static void prepareEngine();
    // Whether web views made from now on show pages (only where the build has the engine); a test of
    // the engine turns it on and back off.
    static void showPages(bool on);
    static bool showsPages();

    // Where the view's page reports to (the implementation's own part).
    void reportFinished();
    void reportFailed(WebLoadFailure failure);
    NavigationPolicy decide(const NavigationAction& action) const;
    const WebRequest& request() const { return request_; }

    class Page; // the engine's view, or the message with "Open in Browser"

private:
    WebViewDelegate delegate_;
    WebRequest request_;
    bool hasLoaded_ = false;
    std::unique_ptr<Page> page_;
    QTimer* timeout_;
};

} // namespace qc
