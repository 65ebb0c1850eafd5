/*
 * Builds the pane for meeting detection from AppState: two switches bound to stored settings, then
 * the user's own applications or a placeholder when there are none. Edits go straight to AppState,
 * and the change signal observed in the constructor brings a new body() that shows them. The add
 * button hands over to the application picker, and its callback appends to the list; the remove
 * buttons filter it by identifier.
 */
#include "settings/AutoDetectSettingsView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "popover/IconChip.h"
#include "settings/AppListRows.h"
#include "settings/ApplicationPicker.h"
#include "settings/SettingsBlocks.h"

namespace qc {

namespace {

// Ties a switch to one stored setting: reads and writes both go through AppState at the time of
// the call, so the binding holds no value of its own. It keeps the addresses of both arguments, so
// the state and the setting key must outlive it; a temporary key would leave it dangling.
Binding<bool> setting(AppState& state, const Setting<bool>& which) {
    AppState* app = &state;
    const Setting<bool>* key = &which;
    return Binding<bool>{[app, key] { return app->get(*key); }, [app, key](bool on) { app->set(*key, on); }};
}

} // namespace

AutoDetectSettingsView::AutoDetectSettingsView()
    : AutoDetectSettingsView(AppState::shared(), Services::current().platform().openPanel) {}

AutoDetectSettingsView::AutoDetectSettingsView(AppState& state, OpenPanel& openPanel)
    : state_(state), openPanel_(openPanel) {
    observe(state_.objectWillChange);
}

void AutoDetectSettingsView::addApplication() {
    AppState* state = &state_;
    pickApplication(openPanel_, [state](std::optional<CustomMeetingApp> app) {
        // Stops when the picker gave nothing or the identifier is already listed. This keeps a
        // second pick of the same application from adding a second row with the same identity.
        if (!app || listsBundle(state->customMeetingApps(), app->bundleId)) return;
        // Edits a copy and assigns it back whole, so the stored list changes in one step.
        std::vector<CustomMeetingApp> apps = state->customMeetingApps();
        apps.push_back(std::move(*app));
        state->customMeetingApps = std::move(apps);
    });
}

Node AutoDetectSettingsView::body() {
    AppState* state = &state_;
    Node detection = SettingsCard(
        "Meeting Detection",
        desktopText(
            "Watches for Zoom, Microsoft Teams, Google Meet, Slack Huddles and FaceTime, plus any apps "
            "you add below."),
        {SettingsToggleRow("wand.and.stars", Color::blue, "Auto-activate on meeting start",
                           "Turn Privacy Mode on automatically during calls",
                           setting(state_, Settings::autoDetectMeetings), false)});

    // The sandboxed text carries an extra warning, because there the camera state comes from an
    // indicator that screen recording lights too. The choice affects the wording alone; the switch
    // below is the same in both cases.
    const char* footer =
        AppState::isSandboxed()
            ? "Detects calls in apps that aren't listed by watching for live camera or microphone use. In "
              "this build the camera is read from the macOS recording indicator, which screen recording also "
              "lights \u2014 so starting a screen recording can arm Privacy Mode too. May also trigger on "
              "voice memos or dictation."
            : "Detects calls in apps that aren't listed by watching for live camera or microphone use. May "
              "also trigger on voice memos or dictation \u2014 see the Ignored Apps tab. With this off, only "
              "the apps above and the ones you add can arm Privacy Mode.";
    Node everything = SettingsCard("Catch Everything Else", footer,
                                   {SettingsToggleRow("dot.radiowaves.left.and.right", Color::green,
                                                      "Detect any app using camera or mic",
                                                      "Covers meeting apps that aren't in the list",
                                                      setting(state_, Settings::detectAnyMediaApp), false)});

    std::vector<Node> rows;
    // An empty list would leave the card without content, so a line of text stands in for the
    // rows.
    if (state_.customMeetingApps().empty()) {
        rows.push_back(EmptyListText("No custom apps yet."));
    } else {
        rows =
            appListRows<CustomMeetingApp>(state_.customMeetingApps(), [state](const CustomMeetingApp& app) {
                // Copied because the button's closure outlives this call, while app refers to an
                // entry of the list being walked.
                const std::string id = app.bundleId;
                return AppListRow(
                    IconChip("app.dashed", Color::blue), Text(app.name).font(13, Weight::medium),
                    {RemoveAppButton("Stop monitoring " + app.name, "Remove " + app.name, [state, id] {
                        // Filters the list as it is when the button is pressed, so applications
                        // added after the row was built are kept.
                        state->customMeetingApps = withoutBundle(state->customMeetingApps(), id);
                    })});
            });
    }
    Node custom = SettingsCard("Custom Monitored Applications", std::nullopt, std::move(rows));

    return VStack(20,
                  {std::move(detection), std::move(everything), std::move(custom),
                   AddAppButton("Add Application for Monitoring\u2026", "plus.circle.fill", Color::blue,
                                [this] { addApplication(); })},
                  HAlign::leading);
}

} // namespace qc
