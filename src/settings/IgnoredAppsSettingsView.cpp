/*
 * Edits the list of apps whose microphone use is left out of monitoring. The list itself lives in
 * AppState; the view keeps no copy, and its handlers read the current list, change a copy and
 * assign it back whole. Adding goes through the picker, a duplicate test and a critical alert
 * before anything is written, while removing and the camera box take effect at once. The view
 * observes AppState, so such a write is what brings body round to draw the new rows.
 */
#include "settings/IgnoredAppsSettingsView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/Alerts.h"
#include "popover/IconChip.h"
#include "settings/AppListRows.h"
#include "settings/ApplicationPicker.h"
#include "settings/SettingsBlocks.h"

namespace qc {

namespace {

// The wording has to agree with entryRow: the text for the unsandboxed case explains the "Camera
// too" box, which the rows leave out when sandboxed.
Node ignoreWarning(bool sandboxed) {
    const char* middle =
        sandboxed
            ? "While an ignored app is using your microphone, neither a camera nor a screen share will arm "
              "Privacy Mode \u2014 including ones belonging to a different app. This edition reads both from "
              "the one indicator the microphone also lights."
            : "While an ignored app is using your microphone, a screen share will not arm Privacy Mode "
              "\u2014 "
              "including one from a different app. Tick \u201C"
              "Camera too\u201D only for apps that use the "
              "camera themselves: while such an app is listening, no camera arms it either, whoever opened "
              "it.";
    Node texts = VStack(
        6,
        {Text("Apps on this list are not monitored and can never arm Privacy Mode.")
             .font(12.5, Weight::semibold)
             .foreground(Color::red),
         Text(desktopText(middle)).font(11.5).foreground(Color::secondary).fixedSize(false, true),
         Text(desktopText("macOS publishes no per-app camera attribution and lights one shared indicator for "
                          "microphone, camera and screen capture, so this cannot be made narrower. Add only "
                          "apps you trust."))
             .font(11.5)
             .foreground(Color::secondary)
             .fixedSize(false, true)},
        HAlign::leading);
    Node box =
        HStack(10, {Image("exclamationmark.triangle.fill").font(15).foreground(Color::red), std::move(texts)},
               VAlign::top);
    box.padding(13)
        .frame(Frame{.maxWidth = kInfinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(10, CornerStyle::continuous).fill(Color::red.opacity(0.09)))
        .overlay(RoundedRectangle(10, CornerStyle::continuous).stroke(Color::red.opacity(0.24), 1));
    return box;
}

} // namespace

IgnoredAppsSettingsView::IgnoredAppsSettingsView()
    : IgnoredAppsSettingsView(AppState::shared(), Services::current().platform().openPanel,
                              Services::current().platform().alerts) {}

IgnoredAppsSettingsView::IgnoredAppsSettingsView(AppState& state, OpenPanel& openPanel, Alerts& alerts)
    : state_(state), openPanel_(openPanel), alerts_(alerts) {
    observe(state_.objectWillChange);
}

// Static and given its alerts, so the question can be asked without a view; it changes no list and
// leaves acting on the answer to the caller.
bool IgnoredAppsSettingsView::confirmIgnore(Alerts& alerts, const CustomMeetingApp& app) {
    Alert alert;
    alert.style = AlertStyle::critical;
    alert.messageText = "Stop monitoring " + app.name + "?";
    alert.informativeText =
        app.name + desktopText(" will be able to use your microphone without ever arming Privacy Mode.\n\n"
                               "While it is listening, Quietcurtain also cannot tell whether your screen is "
                               "being shared \u2014 macOS lights one indicator for both. Whether its camera "
                               "use is ignored too is a separate choice in the list, off unless you tick "
                               "it.\n\nYou can remove it again from this list at any time.");
    // Return cancels: adding takes a deliberate click.
    alert.buttons = {AlertButton{"Stop Monitoring " + app.name, ""}, AlertButton{"Cancel", "\r"}};
    // The number is a position in alert.buttons, where 0 is "Stop Monitoring". Swapping the two
    // buttons without changing this test would turn Cancel into consent.
    return alerts.runModal(alert).button == 0;
}

void IgnoredAppsSettingsView::addApplication() {
    // The picker's callback gets pointers to AppState and the alerts rather than this, so it does
    // not depend on the view still being there when an app is chosen.
    AppState* state = &state_;
    Alerts* alerts = &alerts_;
    pickApplication(openPanel_, [state, alerts](std::optional<CustomMeetingApp> app) {
        // Ends quietly when no app came back or when its bundle is already listed. The duplicate
        // test comes before the alert, so the user is not asked about an app that is ignored
        // already, and the existing entry keeps its camera choice.
        if (!app || listsBundle(state->ignoredApps(), app->bundleId)) return;
        if (!confirmIgnore(*alerts, *app)) return;
        std::vector<IgnoredApp> apps = state->ignoredApps();
        // The camera choice starts off, as the alert has just promised; turning it on is a
        // separate step in the row.
        apps.push_back(IgnoredApp{app->bundleId, app->name, false});
        state->ignoredApps = std::move(apps);
    });
}

Node IgnoredAppsSettingsView::entryRow(const IgnoredApp& app, bool sandboxed) {
    AppState* state = &state_;
    // A copy, because the closures below run long after this call and app refers to an entry of a
    // list that they themselves replace.
    const std::string id = app.bundleId;
    Node names = VStack(
        2,
        {Text(app.name).font(13, Weight::medium), Text(app.bundleId).font(10.5).foreground(Color::secondary)},
        HAlign::leading);
    // Sandboxed, camera and screen share are both read from the one shared indicator, as the
    // warning explains, so there is no separate camera choice to offer.
    Node cameraToo = When(!sandboxed, [&] {
        // Looks the entry up by bundle identifier on each read, so the box shows the stored state
        // and not the one from when the row was built. An entry removed in the meantime reads as
        // off.
        Binding<bool> covers{[state, id] {
                                 for (const IgnoredApp& a : state->ignoredApps())
                                     if (a.bundleId == id) return a.coversCamera;
                                 return false;
                             },
                             [state, id](bool on) {
                                 // Works on a copy, and assigns it only if the entry is found; for
                                 // an app no longer listed nothing is written.
                                 std::vector<IgnoredApp> apps = state->ignoredApps();
                                 for (IgnoredApp& a : apps) {
                                     if (a.bundleId != id) continue;
                                     a.coversCamera = on;
                                     // The list is moved from while the loop still walks over it,
                                     // so the return has to follow directly; another turn would
                                     // use a vector already given away.
                                     state->ignoredApps = std::move(apps);
                                     return;
                                 }
                             }};
        Node box = Toggle("Camera too", std::move(covers));
        box.toggleStyle(ToggleStyle::checkbox)
            .font(11)
            .help("Also ignore any camera while " + app.name +
                  " is listening \u2014 for streaming or video-recording apps that use both.");
        return box;
    });
    // Removing asks for no confirmation, unlike adding, since it brings monitoring back. It
    // filters the list as it stands at the click, so entries added after this row was drawn are
    // kept.
    return AppListRow(
        IconChip("bell.slash.fill", Color::red), std::move(names),
        {std::move(cameraToo),
         RemoveAppButton("Monitor " + app.name + " again", "Remove " + app.name + " from the ignore list",
                         [state, id] { state->ignoredApps = withoutBundle(state->ignoredApps(), id); })});
}

Node IgnoredAppsSettingsView::body() {
    // Read once and given to both the warning and the rows, so the text and the boxes describe the
    // same edition.
    const bool sandboxed = AppState::isSandboxed();
    std::vector<Node> rows;
    // An empty list still yields one row, a sentence in place of the entries, so the card is not
    // left without content.
    if (state_.ignoredApps().empty()) {
        rows.push_back(EmptyListText("No ignored apps. Everything is monitored."));
    } else {
        rows = appListRows<IgnoredApp>(state_.ignoredApps(),
                                       [&](const IgnoredApp& app) { return entryRow(app, sandboxed); });
    }
    Node card =
        SettingsCard("Ignored Applications",
                     desktopText("Matched against the app that actually holds the microphone, using per-app "
                                 "CoreAudio attribution \u2014 not against whichever window happens to be in "
                                 "front."),
                     std::move(rows));
    // The warning stands above the list and the add button, so it is in view whether or not an app
    // has been added yet.
    return VStack(20,
                  {ignoreWarning(sandboxed), std::move(card),
                   AddAppButton("Add Application to Ignore\u2026", "minus.circle.fill", Color::red,
                                [this] { addApplication(); })},
                  HAlign::leading);
}

} // namespace qc
