/*
 * Shows a web page of other applications in a settings pane, with a limit on how long a load may
 * take. The address is a stored override if it passes a check of its text, otherwise one on the
 * host set at build time. What body() shows depends on two flags, loading_ and failed_, which the
 * web view's callbacks, the deadline timer and the Retry button change. The deadline starts in
 * onAppear or on Retry and is stopped when the load ends or the pane disappears. Clicked links go
 * through a separate policy function.
 */
#include "settings/MoreAppsSettingsView.h"

#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <array>
#include <cctype>

// The maker's web host is a setting of the build (the CMake cache variable QC_MAKER_HOST).
#ifndef QC_MAKER_HOST
#error "QC_MAKER_HOST must name the maker's web host"
#endif

namespace qc {

namespace {

// Accepts 0x21 to 0x7e. Bytes of a UTF-8 character fail too, being negative where char is signed
// and above 0x7f where it is not, so such an address has to be percent-encoded.
bool isVisibleAscii(char c) {
    return c > ' ' && c < 0x7f;
}

std::string lowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The scheme of an absolute address, lower-cased; empty when there is none.
std::string schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    const std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return {};
    // A relative path such as "a/b:c" has no scheme: the slash before the colon fails this test.
    const bool wellFormed = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
    return wellFormed ? lowercased(scheme) : std::string();
}

} // namespace

std::string AppLinks::builtInHubURL() {
    return std::string("https://") + QC_MAKER_HOST + "/apps.html";
}

bool AppLinks::isWebAddressWithHost(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), isVisibleAscii)) return false;
    const std::string scheme = schemeOf(text);
    if (scheme != "http" && scheme != "https") return false;
    // Lower-casing keeps the length, so the scheme's size still fits the original text; the extra
    // one skips the colon.
    std::string_view rest = text.substr(scheme.size() + 1);
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A bracketed IPv6 address keeps its colons; otherwise a colon starts the port.
    const std::string_view host = !authority.empty() && authority.front() == '['
                                      ? authority.substr(0, authority.find(']') + 1)
                                      : authority.substr(0, authority.find(':'));
    // An opening bracket without a closing one ends here too: find gives npos, npos + 1 wraps to
    // 0, and the host is empty.
    return !host.empty() && host != "[]";
}

std::string AppLinks::hubURL(const Defaults& defaults) {
    if (auto text = defaults.stringValue(hubURLKey); text && isWebAddressWithHost(*text)) return *text;
    return builtInHubURL();
}

NavigationPolicy moreAppsNavigationPolicy(const NavigationAction& action, Workspace& workspace) {
    if (!action.url || action.type != NavigationType::linkActivated) return NavigationPolicy::allow;
    const std::string& url = *action.url;
    static constexpr std::array<std::string_view, 3> openable{"http", "https", "mailto"};
    const std::string scheme = schemeOf(url);
    // schemeOf looks no further than the first colon, so the whole address is checked before the
    // workspace gets it.
    const bool clean = std::all_of(url.begin(), url.end(), isVisibleAscii);
    if (clean && std::find(openable.begin(), openable.end(), scheme) != openable.end())
        workspace.openURL(url);
    return NavigationPolicy::cancel;
}

MoreAppsHub::MoreAppsHub()
    : MoreAppsHub(Services::current().platform().defaults, Services::current().platform().workspace,
                  Services::current().platform().runLoop) {}

MoreAppsHub::MoreAppsHub(const Defaults& defaults, Workspace& workspace, RunLoop& runLoop)
    : defaults_(defaults), workspace_(workspace), runLoop_(runLoop) {}

void MoreAppsHub::onAppear() {
    if (loading_ && !failed_) startDeadline();
}

void MoreAppsHub::onDisappear() {
    deadline_.stop();
}

void MoreAppsHub::startDeadline() {
    deadline_ = runLoop_.after(kRequestTimeoutSeconds, [this] {
        // Tested again at expiry, so that a load which has already ended is not turned into a
        // failure.
        if (loading_) loadFailed();
    });
}

void MoreAppsHub::loadFinished() {
    deadline_.stop();
    // failed_ is left alone: a finish reported after the deadline does not remove the offline
    // card, which goes when Retry is pressed.
    setState(loading_, false);
}

void MoreAppsHub::loadFailed() {
    deadline_.stop();
    // Assigned directly, so that both flags have their new values when setState announces the
    // change.
    loading_ = false;
    setState(failed_, true);
}

Node MoreAppsHub::offline() {
    return VStack(10,
                  {Image("square.grid.2x2").font(30).foreground(Color::secondary),
                   Text("More from the makers of Quietcurtain").font(15, Weight::semibold),
                   Text("Connect to the internet to see our other apps here.")
                       .font(12.5)
                       .foreground(Color::secondary)
                       .multilineTextAlignment(TextAlignment::center),
                   Button("Retry",
                          [this] {
                              // Cleared before setState, so that the next evaluation already
                              // chooses the page and its spinner.
                              failed_ = false;
                              setState(loading_, true);
                              startDeadline();
                          })
                       .controlSize(ControlSize::small)},
                  HAlign::center)
        .padding(40)
        .frame(Frame{.maxWidth = kInfinity, .maxHeight = kInfinity});
}

Node MoreAppsHub::body() {
    // self_ owns only a small cell holding this, so the callbacks can tell whether the hub still
    // exists without keeping it alive.
    std::weak_ptr<MoreAppsHub*> self = self_;
    Workspace* workspace = &workspace_;
    WebViewDelegate delegate{
        [workspace](const NavigationAction& action) { return moreAppsNavigationPolicy(action, *workspace); },
        [self] {
            if (auto hub = self.lock()) (*hub)->loadFinished();
        },
        [self](WebLoadFailure failure) {
            // A navigation that was stopped on purpose (a link handed to the browser, a newer load in its
            // place) leaves the page as it is; a first page still loading keeps its deadline.
            if (failure == WebLoadFailure::cancelled) return;
            if (auto hub = self.lock()) (*hub)->loadFailed();
        }};
    const WebRequest request{AppLinks::hubURL(defaults_), CachePolicy::reloadRevalidatingCacheData,
                             kRequestTimeoutSeconds};
    // The page is in the stack while it is still loading, under the spinner, because its delegate
    // reports the end of the load.
    return ZStack({When(failed_, [this] { return offline(); }),
                   When(!failed_, [&] { return WebPage(request, std::move(delegate)); }),
                   When(!failed_ && loading_, [] { return ProgressView().controlSize(ControlSize::large); })},
                  Alignment::center);
}

Node MoreAppsSettingsView::body() {
    return Embed<MoreAppsHub>("hub").frame(Frame{.maxWidth = kInfinity, .maxHeight = kInfinity});
}

} // namespace qc
