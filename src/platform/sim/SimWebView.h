#pragma once

#include "platform/WebView.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qc {

// A web view whose page does what the test says: every load is recorded and stays pending until the
// test finishes or fails it; the test plays the page's navigations (a click on a link, a redirect), each
// put to the delegate first and followed only when allowed.
class SimWebView final : public WebView {
public:
    void setDelegate(WebViewDelegate delegate) override { delegate_ = std::move(delegate); }
    void load(const WebRequest& request) override {
        loads.push_back(request);
        shownURL = request.url;
    }

    void finish() const {
        if (delegate_.didFinish) delegate_.didFinish();
    }
    void fail(WebLoadFailure failure = WebLoadFailure::failed) const {
        if (delegate_.didFail) delegate_.didFail(failure);
    }
    // Asks the delegate; an allowed navigation of the main frame shows its address.
    NavigationPolicy navigate(const NavigationAction& action) {
        const NavigationPolicy policy =
            delegate_.decidePolicy ? delegate_.decidePolicy(action) : NavigationPolicy::allow;
        if (policy == NavigationPolicy::allow && action.mainFrame && action.url) shownURL = *action.url;
        return policy;
    }

    std::vector<WebRequest> loads;
    std::optional<std::string> shownURL; // the page in view

private:
    WebViewDelegate delegate_;
};

} // namespace qc
