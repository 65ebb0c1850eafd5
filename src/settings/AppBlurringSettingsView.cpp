/*
 * Builds the pane's node tree from the stored rules each time body() runs. The switches and remove
 * buttons in that tree carry closures that hold a pointer to AppState and go back to its rule list
 * when they run, so the view keeps no copy of the rules. Adding goes through the application
 * picker, whose callback appends a rule to the list as it stands by then. The constructor observes
 * AppState's change signal, so a stored edit leads to a fresh tree.
 */
#include "settings/AppBlurringSettingsView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "popover/IconChip.h"
#include "settings/AppListRows.h"
#include "settings/ApplicationPicker.h"
#include "settings/SettingsBlocks.h"

#include <map>
#include <string>
#include <vector>

namespace qc {

AppBlurringSettingsView::AppBlurringSettingsView()
    : AppBlurringSettingsView(AppState::shared(), Services::current().platform().openPanel) {}

AppBlurringSettingsView::AppBlurringSettingsView(AppState& state, OpenPanel& openPanel)
    : state_(state), openPanel_(openPanel) {
    observe(state_.objectWillChange);
}

namespace {

// The occurrence-th rule with the identifier, counted from 0; none when there are fewer.
AppBlurRule* nthRule(std::vector<AppBlurRule>& rules, const std::string& id, std::size_t occurrence) {
    for (AppBlurRule& r : rules) {
        if (r.bundleId != id) continue;
        // Counts down over matching rules only: for identifiers A, B, A and occurrence 1, the
        // first A lowers it to 0, B is skipped and the second A is returned.
        if (occurrence == 0) return &r;
        --occurrence;
    }
    return nullptr;
}

} // namespace

Node AppBlurringSettingsView::ruleRow(const AppBlurRule& rule, std::size_t occurrence) {
    AppState* state = &state_;
    const std::string id = rule.bundleId;
    // Found by identifier and occurrence at every read and write: the row may stand elsewhere by the
    // time its switch is flipped (a rule removed above it), and a position would then change the wrong
    // rule; and where two rules share an identifier, each row still reads and writes its own.
    Binding<bool> enabled{[state, id, occurrence] {
                              // nthRule returns a pointer into this local copy, so it is used up
                              // before the lambda returns and must not be kept.
                              std::vector<AppBlurRule> rules = state->appBlurRules();
                              const AppBlurRule* r = nthRule(rules, id, occurrence);
                              return r && r->isEnabled;
                          },
                          [state, id, occurrence](bool on) {
                              std::vector<AppBlurRule> rules = state->appBlurRules();
                              AppBlurRule* r = nthRule(rules, id, occurrence);
                              // The rule may have been removed since the row was built; then
                              // nothing is stored.
                              if (!r) return;
                              r->isEnabled = on;
                              state->appBlurRules = std::move(rules);
                          }};
    // addCustomApp stores "app.badge" for picked applications; the row draws "app.dashed" in its
    // place and leaves the stored name alone.
    const std::string symbol = rule.iconName == "app.badge" ? "app.dashed" : rule.iconName;
    // Unlike the switch, removal goes by identifier alone: where two rules share one, either row's
    // button takes out both.
    Node remove =
        RemoveAppButton("Remove " + rule.name + " from the list", "Remove " + rule.name,
                        [state, id] { state->appBlurRules = withoutBundle(state->appBlurRules(), id); });
    remove.padding(Edges::trailing, 6);
    return AppListRow(IconChip(symbol, Color::purple), Text(rule.name).font(13, Weight::medium),
                      {std::move(remove), Toggle("Blur " + rule.name, std::move(enabled))
                                              .labelsHidden()
                                              .toggleStyle(ToggleStyle::switchStyle)
                                              .tint(Color::purple)
                                              .controlSize(ControlSize::small)});
}

void AppBlurringSettingsView::addCustomApp() {
    AppState* state = &state_;
    pickApplication(openPanel_, [state](std::optional<CustomMeetingApp> app) {
        // The list is read when the picker answers, not when it was opened, so the duplicate check
        // also sees edits made in between.
        if (!app || listsBundle(state->appBlurRules(), app->bundleId)) return;
        std::vector<AppBlurRule> rules = state->appBlurRules();
        rules.push_back(AppBlurRule{app->bundleId, app->name, "app.badge", true});
        state->appBlurRules = std::move(rules);
    });
}

Node AppBlurringSettingsView::body() {
    const std::string intro =
        "Select which applications Quietcurtain automatically masks when Privacy Mode is active. Masked "
        "windows are covered for everyone, including you \u2014 press " +
        state_.shownKeys(Settings::peekHotkeyDisplay) + " to show the front one for " +
        std::to_string(static_cast<int>(AppState::peekDuration)) +
        " seconds. Masks are part of a full-screen share; when you share a single window or app, the "
        "meeting app sends only that window, exactly as it is.";
    Node introCard =
        SettingsCard(std::nullopt, std::nullopt,
                     {Text(intro)
                          .font(12.5)
                          .foreground(Color::secondary)
                          .fixedSize(false, true)
                          .padding(EdgeInsets{10, 0, 10, 0})
                          .frame(Frame{.maxWidth = kInfinity, .alignment = Alignment::leading})});
    // operator[] starts an unseen identifier at 0 and the post-increment hands out the count
    // before raising it, so identifiers A, B, A give occurrences 0, 0, 1. Capturing the map by
    // reference works because appListRows calls the lambda in list order and is done with it on
    // return.
    std::map<std::string, std::size_t> seen; // rules per identifier so far
    Node list =
        SettingsCard("Monitored Applications", std::nullopt,
                     appListRows<AppBlurRule>(state_.appBlurRules(), [this, &seen](const AppBlurRule& r) {
                         return ruleRow(r, seen[r.bundleId]++);
                     }));
    return VStack(20,
                  {std::move(introCard), std::move(list),
                   AddAppButton("Add Custom Application\u2026", "plus.circle.fill", Color::blue,
                                [this] { addCustomApp(); })},
                  HAlign::leading);
}

} // namespace qc
