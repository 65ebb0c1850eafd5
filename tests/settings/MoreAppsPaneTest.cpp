/*
 * Checks the pane that shows a web page of other apps: which address it loads, which navigations
 * leave it, and how it moves between spinner, page and offline card. The two table tests call the
 * address and policy functions directly on fresh simulated services. The pane tests open the
 * window and then play the part of its web view: they take the delegate and the request from the
 * node tree, drive a simulated view, and read the tree again once the window has settled.
 */
#include "SettingsFixture.h"

#include "platform/sim/SimWebView.h"
#include "settings/MoreAppsSettingsView.h"

#include <memory>
#include <string>
#include <vector>

namespace qc::test {
namespace {

constexpr const char* kOfflineTitle = "More from the makers of Quietcurtain";
constexpr const char* kOfflineText = "Connect to the internet to see our other apps here.";

TEST(HubAddress, TheOverrideIsUsedOnlyWhenItIsAWebAddressWithAHost) {
    struct Case {
        const char* name;
        // Without a value nothing is written under the key, which is a different case from a
        // stored empty text. The variant also lets a row store a number where an address is
        // expected.
        std::optional<DefaultsValue> stored;
        bool used;
    };
    const std::vector<Case> cases{
        {"absent", std::nullopt, false},
        {"empty", std::string(""), false},
        {"not an address", std::string("apps page"), false},
        {"no host", std::string("https://"), false},
        {"no host but a path", std::string("http:///apps.html"), false},
        {"a file", std::string("file:///etc/passwd"), false},
        {"a script", std::string("javascript:alert(1)"), false},
        {"blank inside", std::string("https://example.com/a b"), false},
        {"not text", std::int64_t{7}, false},
        {"https", std::string("https://apps.example.com/list"), true},
        {"http with port and user", std::string("HTTP://me@127.0.0.1:8080/apps.html"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDefaults defaults;
        if (c.stored) defaults.set(AppLinks::hubURLKey, *c.stored);
        const std::string expected = c.used ? std::get<std::string>(*c.stored) : AppLinks::builtInHubURL();
        EXPECT_EQ(AppLinks::hubURL(defaults), expected);
    }
    // The loop compares with builtInHubURL() itself and would pass whatever that returned, so its
    // scheme and page are pinned here.
    EXPECT_TRUE(AppLinks::builtInHubURL().starts_with("https://"));
    EXPECT_TRUE(AppLinks::builtInHubURL().ends_with("/apps.html"));
}

TEST(HubNavigation, OnlyAClickedLinkLeavesThePageAndOnlyWebAndMailAddressesOpen) {
    struct Case {
        const char* name;
        NavigationAction action;
        NavigationPolicy policy;
        bool opened;
    };
    using T = NavigationType;
    // Policy and opening are separate results. A clicked file address is cancelled and opened
    // nowhere, while a redirect is allowed and opens nothing either. A click that carries no
    // address is allowed too, as there is nothing to hand to the workspace.
    const std::vector<Case> cases{
        {"link", {"https://example.com/other", T::linkActivated, true}, NavigationPolicy::cancel, true},
        {"same-site link",
         {"https://brookvane.app/more.html", T::linkActivated, true},
         NavigationPolicy::cancel,
         true},
        {"plain http link in a frame",
         {"http://example.com", T::linkActivated, false},
         NavigationPolicy::cancel,
         true},
        {"mail link", {"mailto:hello@example.com", T::linkActivated, true}, NavigationPolicy::cancel, true},
        {"file link", {"file:///etc/passwd", T::linkActivated, true}, NavigationPolicy::cancel, false},
        {"script link", {"javascript:alert(1)", T::linkActivated, true}, NavigationPolicy::cancel, false},
        {"other application's scheme",
         {"x-settings:privacy", T::linkActivated, true},
         NavigationPolicy::cancel,
         false},
        {"no address", {std::nullopt, T::linkActivated, true}, NavigationPolicy::allow, false},
        {"redirect or script", {"https://example.com/moved", T::other, true}, NavigationPolicy::allow, false},
        {"form", {"https://example.com/form", T::formSubmitted, true}, NavigationPolicy::allow, false},
        {"reload", {"https://example.com/", T::reload, true}, NavigationPolicy::allow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A workspace of its own for each row keeps openedURLs to what that row opened; a shared
        // one would still hold the links of earlier rows.
        SimWindowServer windows;
        SimWorkspace workspace{windows};
        EXPECT_EQ(moreAppsNavigationPolicy(c.action, workspace), c.policy);
        // The address is dereferenced only where the row expects an opening, so the row without
        // one is compared with an empty list.
        EXPECT_EQ(workspace.openedURLs,
                  c.opened ? std::vector<std::string>{*c.action.url} : std::vector<std::string>{});
    }
}

class MoreAppsPaneTest : public SettingsTest {
protected:
    void open() {
        show();
        select(SettingsTab::moreApps);
    }
    // What the window does when a web view comes into the tree: makes one, hands it its delegate and
    // loads its page.
    std::unique_ptr<SimWebView> pageShown() {
        const Node* node = in().find(Query::kind(NodeKind::webView));
        // Null while no web view is in the tree, as when the offline card is up, so callers need
        // the pane loading or showing its page.
        if (!node) return nullptr;
        auto web = std::make_unique<SimWebView>();
        // The delegate is set before the load starts, so that no report about the load can go
        // unheard.
        web->setDelegate(node->props.webDelegate);
        web->load(node->props.webRequest);
        return web;
    }
    bool spinning() const { return in().find(Query::kind(NodeKind::progress)) != nullptr; }
    bool offline() const { return shows(kOfflineTitle); }
};

TEST_F(MoreAppsPaneTest, ThePageLoadsUnderASpinnerThatGoesWhenItHasFinished) {
    sim.defaults.set(AppLinks::hubURLKey, std::string("https://apps.example.com/"));
    open();
    auto web = pageShown();
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(web->loads.size(), 1u);
    EXPECT_EQ(web->loads[0],
              (WebRequest{"https://apps.example.com/", CachePolicy::reloadRevalidatingCacheData, 12}));
    EXPECT_TRUE(spinning());
    EXPECT_FALSE(offline());
    web->finish();
    settle();
    EXPECT_FALSE(spinning());
    // The same kind of node was already there under the spinner; finishing takes away the spinner
    // alone.
    EXPECT_NE(in().find(Query::kind(NodeKind::webView)), nullptr);
}

TEST_F(MoreAppsPaneTest, AFailureShowsTheOfflineCardAndRetryLoadsAgain) {
    open();
    auto web = pageShown();
    // A failure given no reason counts as a real one and brings up the card, unlike
    // WebLoadFailure::cancelled in the tests below.
    web->fail();
    settle();
    EXPECT_TRUE(offline());
    EXPECT_TRUE(shows(kOfflineText));
    EXPECT_NE(in().find(Query::symbol("square.grid.2x2")), nullptr);
    EXPECT_EQ(in().find(Query::kind(NodeKind::webView)), nullptr);
    EXPECT_FALSE(spinning());

    ASSERT_TRUE(in().tap(Query::text("Retry")));
    settle();
    EXPECT_FALSE(offline());
    EXPECT_TRUE(spinning());
    // The failed view has left the tree, so the retry is served by a new one with its own count of
    // loads: 1, not 2.
    auto again = pageShown();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->loads.size(), 1u);
    again->finish();
    settle();
    EXPECT_FALSE(spinning());

    // A later navigation inside the page that fails also shows the card.
    again->fail();
    settle();
    EXPECT_TRUE(offline());
}

TEST_F(MoreAppsPaneTest, AClickedLinkOpensInTheBrowserAndTheCancelledLoadKeepsThePage) {
    open();
    auto web = pageShown();
    web->finish();
    settle();
    // Copied now, because an allowed navigation changes shownURL, as the redirect at the end of
    // this test does.
    const std::string page = *web->shownURL;
    EXPECT_EQ(web->navigate({"https://example.com/app", NavigationType::linkActivated, true}),
              NavigationPolicy::cancel);
    // The engine reports the navigation it was told to drop as stopped.
    web->fail(WebLoadFailure::cancelled);
    settle();
    EXPECT_EQ(sim.workspace.openedURLs, std::vector<std::string>{"https://example.com/app"});
    EXPECT_EQ(web->shownURL, page);
    EXPECT_FALSE(offline());
    EXPECT_NE(in().find(Query::kind(NodeKind::webView)), nullptr);
    // A redirect stays inside the pane.
    EXPECT_EQ(web->navigate({"https://example.com/moved", NavigationType::other, true}),
              NavigationPolicy::allow);
    EXPECT_EQ(web->shownURL, "https://example.com/moved");
}

TEST_F(MoreAppsPaneTest, ALoadThatEndsAsCancelledStillEndsInThePageOrTheOfflineCard) {
    open();
    // The first navigation is stopped and nothing more is heard: the time-out ends the wait.
    pageShown()->fail(WebLoadFailure::cancelled);
    settle();
    EXPECT_TRUE(spinning());
    // The limit is met from both sides: 0.1 seconds before it the spinner still turns, and the
    // remaining 0.1 brings the card.
    advance(MoreAppsHub::kRequestTimeoutSeconds - 0.1);
    EXPECT_TRUE(spinning());
    EXPECT_FALSE(offline());
    advance(0.1);
    EXPECT_TRUE(offline());
    EXPECT_FALSE(spinning());

    // Retry: a newer navigation took the stopped one's place and finishes; the page stays.
    ASSERT_TRUE(in().tap(Query::text("Retry")));
    settle();
    auto again = pageShown();
    advance(5);
    again->fail(WebLoadFailure::cancelled);
    settle();
    EXPECT_TRUE(spinning());
    again->finish();
    settle();
    EXPECT_FALSE(spinning());
    // A full time-out passes after the finish, so a timer that was still running would show itself
    // by replacing the page with the card.
    advance(MoreAppsHub::kRequestTimeoutSeconds);
    EXPECT_FALSE(offline());
}

TEST_F(MoreAppsPaneTest, ComingBackToThePaneLoadsThePageAnew) {
    open();
    pageShown()->fail();
    settle();
    ASSERT_TRUE(offline());
    // The failure belongs to the visit, not to the window: after a detour to another pane the page
    // is loading again without a tap on Retry.
    select(SettingsTab::general);
    select(SettingsTab::moreApps);
    EXPECT_FALSE(offline());
    EXPECT_TRUE(spinning());
}

} // namespace
} // namespace qc::test
