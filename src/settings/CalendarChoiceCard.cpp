/*
 * Lets the user pick which calendars count by editing a set of excluded identifiers in AppState.
 * onAppear fetches the calendars into calendars_, and body() makes a row for each of them, or a
 * placeholder before the fetch or when it found none. A flipped switch stores the new set and then
 * asks calendar auto-arm to scan again, so the choice takes effect without waiting for a later
 * scan.
 */
#include "settings/CalendarChoiceCard.h"

#include "core/AppState.h"
#include "detection/CalendarAutoArm.h"
#include "kit/Builders.h"
#include "settings/SettingsBlocks.h"

namespace qc {

CalendarChoiceCard::CalendarChoiceCard()
    : CalendarChoiceCard(AppState::shared(), CalendarAutoArm::shared()) {}

CalendarChoiceCard::CalendarChoiceCard(AppState& state, CalendarAutoArm& autoArm)
    : state_(state), autoArm_(autoArm) {
    observe(state_.objectWillChange);
}

void CalendarChoiceCard::onAppear() {
    // Goes through setState rather than a plain assignment so that the card is evaluated again
    // with the fetched calendars.
    setState(calendars_, autoArm_.availableCalendars());
}

Node CalendarChoiceCard::row(const CalendarChoice& calendar, bool showsDivider) {
    AppState* state = &state_;
    CalendarAutoArm* autoArm = &autoArm_;
    const std::string id = calendar.id;
    // The switch shows the opposite of what is stored: an identifier in the excluded set reads as
    // off, and a missing one as on.
    Binding<bool> watched{[state, id] { return !state->calendarExcludedIDs().contains(id); },
                          [state, autoArm, id](bool watch) {
                              // Works on a copy of the current set, so the choices for other
                              // calendars carry over. Erasing a missing identifier or inserting a
                              // present one changes nothing.
                              std::set<std::string> excluded = state->calendarExcludedIDs();
                              if (watch) {
                                  excluded.erase(id);
                              } else {
                                  excluded.insert(id);
                              }
                              // Must come before the rescan below, so that the scan starts with
                              // the new set already in AppState.
                              state->setCalendarExcludedIDs(excluded);
                              // Scans only while calendar auto-arm is on.
                              autoArm->rescan();
                          }};
    Node names =
        VStack(1,
               {Text(calendar.title).font(12.5, Weight::medium),
                When(!calendar.account.empty(),
                     [&] { return Text(calendar.account).font(10.5).foreground(Color::secondary); })},
               HAlign::leading);
    Node line = HStack(11,
                       {std::move(names), Spacer(),
                        Toggle("Watch " + calendar.title, std::move(watched))
                            .labelsHidden()
                            .toggleStyle(ToggleStyle::switchStyle)
                            .tint(Color::red)
                            .controlSize(ControlSize::small)},
                       VAlign::center);
    line.padding(EdgeInsets{7, 0, 7, 0});
    Node out = VStack(0, {std::move(line), When(showsDivider, [] { return Divider().opacity(0.4); })},
                      HAlign::center);
    // Keyed by calendar identifier rather than title, since two accounts may each have a calendar
    // of the same title.
    out.id(calendar.id);
    return out;
}

Node CalendarChoiceCard::body() {
    std::vector<Node> content;
    if (calendars_.empty()) {
        content.push_back(Text("No calendars found.")
                              .font(12)
                              .foreground(Color::secondary)
                              .padding(EdgeInsets{10, 0, 10, 0})
                              .frame(Frame{.maxWidth = kInfinity, .alignment = Alignment::leading}));
    }
    // The second argument asks for a divider and is false for the last row; with no calendars the
    // loop does not run and the placeholder stands alone.
    for (std::size_t i = 0; i < calendars_.size(); ++i)
        content.push_back(row(calendars_[i], i + 1 < calendars_.size()));
    return SettingsCard("Calendars to Watch",
                        "Switch off calendars whose events should never arm Privacy Mode. A calendar you add "
                        "later is watched until you switch it off.",
                        std::move(content));
}

} // namespace qc
