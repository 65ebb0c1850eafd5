#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qc {

// What started a navigation inside a web view.
enum class NavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };

// A navigation the page or the user is about to make: where to (none when the request has no address),
// why, and whether it replaces the whole page or only a frame inside it.
struct NavigationAction {
    std::optional<std::string> url;
    NavigationType type = NavigationType::other;
    bool mainFrame = true;
    bool operator==(const NavigationAction&) const = default;
};

enum class NavigationPolicy { allow, cancel };

// How a load may use the cache: as the server's headers say, or only after the server confirms that
// what is cached is still current.
enum class CachePolicy { useProtocol, reloadRevalidatingCacheData };

// A page to load, with the seconds after which a load that has not finished counts as failed.
struct WebRequest {
    std::string url;
    CachePolicy cachePolicy = CachePolicy::useProtocol;
    double timeoutSeconds = 60;
    bool operator==(const WebRequest&) const = default;
};

// Why a navigation ended without a page: stopped on purpose (the page's owner refused the navigation, or
// a newer one took its place), or failed (no network, no such host, no answer in time, an error page).
// A cancelled navigation is no end of the page's load: the view goes on with the page it shows or the
// navigation that took its place, and may report nothing more, so an owner waiting for a page keeps
// its own deadline.
enum class WebLoadFailure { cancelled, failed };

// What the owner of a web view decides and hears, always on the main run loop. An empty member lets a
// navigation through, or hears nothing.
struct WebViewDelegate {
    std::function<NavigationPolicy(const NavigationAction&)> decidePolicy;
    std::function<void()> didFinish;
    std::function<void(WebLoadFailure)> didFail;
};

// A view that shows one web page and follows the page's own navigations.
class WebView {
public:
    virtual ~WebView() = default;
    // Replaces who decides and hears; what is loading goes on.
    virtual void setDelegate(WebViewDelegate delegate) = 0;
    virtual void load(const WebRequest& request) = 0;
};

} // namespace qc
