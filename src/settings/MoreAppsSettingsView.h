#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/RunLoop.h"
#include "platform/WebView.h"

#include <memory>
#include <string>
#include <string_view>

namespace qc {

class Defaults;
class Workspace;

namespace AppLinks {
inline constexpr const char* hubURLKey = "quietcurtain.hubURL";
// The maker's page of its other applications, on the host the build names.
std::string builtInHubURL();
// The page the More Apps pane shows, read afresh at every call: the stored override when it is an http
// or https address with a host, the built-in page otherwise.
std::string hubURL(const Defaults& defaults);
// Whether text is an http or https address with a host, with nothing in it that is blank or a control
// character.
bool isWebAddressWithHost(std::string_view text);
} // namespace AppLinks

// The navigation policy of the More Apps page. A link the user clicks never opens in the pane: it is
// cancelled, and given to the desktop when it is an http, https or mailto address (anything else, such
// as a file or an application's own scheme, is dropped). Every other navigation stays in the pane.
NavigationPolicy moreAppsNavigationPolicy(const NavigationAction& action, Workspace& workspace);

// The page of the maker's other applications in a web view, with a spinner until it has loaded, or an
// offline card with "Retry" once a load failed. Built anew each time the pane is shown. A load ends in the
// page, the offline card or, when neither came within the request's time-out, the offline card too: a
// navigation the web view reports as cancelled ends nothing by itself, so the hub keeps its own deadline.
class MoreAppsHub final : public Component {
public:
    static constexpr double kRequestTimeoutSeconds = 12;

    // The defaults, workspace and run loop of the current Services.
    MoreAppsHub();
    MoreAppsHub(const Defaults& defaults, Workspace& workspace, RunLoop& runLoop);

    Node body() override;
    void onAppear() override;
    void onDisappear() override;

    bool failed() const { return failed_; }
    bool loading() const { return loading_; }

private:
    Node offline();
    // A new load has begun (the pane appeared, or Retry): it has the request's time-out to finish.
    void startDeadline();
    void loadFinished();
    void loadFailed();

    const Defaults& defaults_;
    Workspace& workspace_;
    bool failed_ = false;
    bool loading_ = true;
    RunLoop& runLoop_;
    Timer deadline_;
    // The web view reports through copies of the delegate made at each evaluation; they reach this hub
    // only while it lives.
    std::shared_ptr<MoreAppsHub*> self_ = std::make_shared<MoreAppsHub*>(this);
};

// The More Apps pane: the hub, filling the detail area (its page scrolls by itself).
class MoreAppsSettingsView final : public Component {
public:
    Node body() override;
};

} // namespace qc
