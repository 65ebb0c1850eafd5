/*
 * Shows and edits the calendar auto-arm settings and keeps the scan in step with them. Controls
 * write to AppState; the observed change signal leads to a new evaluation, after which onEvaluated
 * compares the switch with the value it saw last and starts or stops CalendarAutoArm. While the
 * pane is in view it also listens for the application becoming active, to pick up calendar access
 * granted elsewhere. onAppear opens that connection and onDisappear drops it along with the
 * remembered switch value. The remaining rows are read from AppState and the environment's clock
 * formatting.
 */
#include "settings/CalendarSettingsView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "detection/JoinLink.h"
#include "kit/Builders.h"
#include "platform/Environment.h"
#include "platform/RunLoop.h"
#include "platform/Shell.h"
#include "popover/IconChip.h"
#include "popover/RelativeTime.h"
#include "settings/CalendarChoiceCard.h"
#include "settings/SettingsBlocks.h"

#include <charconv>
#include <utility>

namespace qc {

namespace {

// Keeps the singular for exactly 1: 1 gives "1 minute", while 0 and 5 give "0 minutes" and "5
// minutes". Both lead time sentences use it, so their wording agrees.
std::string minutesPhrase(std::int64_t minutes) {
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// Small text that keeps its full height, so a long explanation wraps instead of being cut off.
Node detailText(std::string text, Color colour) {
    return Text(std::move(text)).font(11).foreground(colour).fixedSize(false, true);
}

} // namespace

CalendarSettingsView::CalendarSettingsView()
    : CalendarSettingsView(AppState::shared(), CalendarAutoArm::shared(),
                           Services::current().platform().environment, Services::current().platform().runLoop,
                           Services::current().platform().shell) {}

CalendarSettingsView::CalendarSettingsView(AppState& state, CalendarAutoArm& autoArm,
                                           Environment& environment, RunLoop& runLoop, Shell& shell)
    : state_(state), autoArm_(autoArm), environment_(environment), runLoop_(runLoop), shell_(shell) {
    observe(state_.objectWillChange);
}

std::string CalendarSettingsView::relative(Date moment, Date now) {
    return relativeText(moment, now);
}

std::string CalendarSettingsView::leadSentence(std::int64_t minutes) {
    return "When on, Quietcurtain arms Privacy Mode " + minutesPhrase(minutes) +
           " before any scheduled event whose invite has a Zoom, Microsoft Teams, Google Meet or Webex join "
           "link \u2014 so you're protected before you even join. Declined and cancelled events are skipped.";
}

std::string CalendarSettingsView::leadLine(std::int64_t minutes) {
    return "Turn Privacy Mode on " + minutesPhrase(minutes) + " early";
}

std::string CalendarSettingsView::joinLinkHosts() {
    std::string out;
    // Remembers just the previous entry's service, so hosts of one service must stand next to each
    // other in kJoinLinkServices. Were they split by another service, the same service would be
    // listed twice.
    std::string_view lastService;
    for (const JoinLinkService& service : kJoinLinkServices) {
        // Several hosts of one service: the first names it.
        if (service.name == lastService) continue;
        lastService = service.name;
        // The separator goes before each host except the first, so the result has no trailing
        // comma, and an empty table gives an empty string.
        out += (out.empty() ? "" : ", ") + std::string(service.host);
    }
    return out;
}

// Works out a sample from the stored lead time instead of using fixed text. The lead is turned
// into seconds before it is subtracted: 5 minutes become 300 seconds, so a call at 14:00 is shown
// as protected from 13:55.
std::string CalendarSettingsView::leadExample() const {
    const Date meeting = environment_.timeOnDay(runLoop_.now(), 14);
    const double lead = static_cast<double>(state_.get(Settings::calendarLeadMinutes)) * 60.0;
    return "A " + environment_.shortTimeOfDay(meeting) + " call is protected from " +
           environment_.shortTimeOfDay(meeting - lead) + ".";
}

void CalendarSettingsView::onAppear() {
    // Access may have changed while the pane was out of view, so it is checked again before the
    // user relies on the access row.
    autoArm_.refreshAuthorization();
    // The callback captures this, so the connection is held in a member and dropped in
    // onDisappear.
    activation_ = shell_.didBecomeActive.connect([this] { becameActive(); });
}

void CalendarSettingsView::onDisappear() {
    activation_ = Connection();
    // Forgets the last seen switch value, so the first evaluation after the pane returns sets a
    // new baseline. A change made while the pane was away is then not taken for a flip of its
    // switch.
    seenAutoArm_.reset();
}

void CalendarSettingsView::becameActive() {
    // The user may come back from the system's settings having granted access.
    autoArm_.refreshAuthorization();
    // Needs both conditions: access alone must not start a scan the user has switched off, and the
    // switch alone is of no use without access. It calls start() rather than
    // requestAccessAndStart(), so returning to the application does not ask for access again.
    if (state_.calendarAccessGranted() && state_.get(Settings::calendarAutoArm)) autoArm_.start();
}

// Acts on changes of the switch, not on its value, because evaluations also follow unrelated state
// changes. With the switch off, the first evaluation just records false; after a flip the next one
// finds false before and true now and starts the scan; later ones find true twice and return.
void CalendarSettingsView::onEvaluated() {
    const bool on = state_.get(Settings::calendarAutoArm);
    // Stores the new value before acting on it, so an evaluation set off by the calls below sees
    // no difference and does not repeat them.
    const std::optional<bool> before = std::exchange(seenAutoArm_, on);
    if (!before || *before == on) return;
    if (on) {
        autoArm_.requestAccessAndStart();
    } else {
        autoArm_.stop();
    }
}

// Puts the current lead time and its worked example above the segmented picker. Both read the same
// setting, so a new choice shows in the text at the next evaluation.
Node CalendarSettingsView::leadTimeBlock() {
    const std::int64_t minutes = state_.get(Settings::calendarLeadMinutes);
    Node line = HStack(11,
                       {IconChip("timer", Color::red),
                        VStack(2,
                               {Text(leadLine(minutes)).font(13, Weight::medium),
                                Text(leadExample()).font(11).foreground(Color::secondary)},
                               HAlign::leading),
                        Spacer()},
                       VAlign::center);
    line.padding(Edges::top, 9);

    AppState* state = &state_;
    // A stored lead time the picker does not offer selects no segment.
    Binding<std::string> selection{
        [state] { return std::to_string(state->get(Settings::calendarLeadMinutes)); },
        [state](std::string tag) {
            // Stores a value only if the whole tag is a number: "10" gives 10, while "10 min"
            // stops at the space, an empty tag fails to parse, and both leave the setting as it
            // was.
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(tag.data(), tag.data() + tag.size(), value);
            if (error == std::errc() && end == tag.data() + tag.size())
                state->set(Settings::calendarLeadMinutes, value);
        }};
    std::vector<Node> segments;
    // The tag is the bare number, in the same std::to_string form that the binding's getter
    // returns; the two must match for the current choice to be highlighted. The " min" belongs to
    // the label alone.
    for (std::int64_t option : AppState::leadMinuteOptions())
        segments.push_back(Text(std::to_string(option) + " min").tag(std::to_string(option)));
    Node picker = Picker("", std::move(selection), std::move(segments));
    picker.pickerStyle(PickerStyle::segmented).labelsHidden().padding(Edges::bottom, 10);
    return VStack(9, {std::move(line), std::move(picker)}, HAlign::leading);
}

Node CalendarSettingsView::accessRow() {
    const bool granted = state_.calendarAccessGranted();
    const bool denied = state_.calendarAccessDenied();
    CalendarAutoArm* autoArm = &autoArm_;
    // Granted is tested first, so it wins over the denied flag. Below this point access is either
    // refused or not yet decided, and denied picks the wording for the two cases.
    if (granted) {
        return SettingsRow(IconChip("checkmark.seal.fill", Color::green), "Calendar access granted",
                           detailText(desktopText("Reading events from macOS Calendar."), Color::green), {});
    }
    const std::string title = desktopText(denied ? "Calendar access blocked" : "Calendar access needed");
    const std::string detail =
        desktopText(denied ? "Access is turned off in System Settings. Enable Quietcurtain under Calendars."
                           : "Grant access so Quietcurtain can see upcoming meetings.");
    // Both button labels run the same call, so the flag changes what the user reads and not what
    // the button does.
    return SettingsRow(IconChip("lock.fill", Color::orange), title, detailText(detail, Color::secondary),
                       {Button(desktopText(denied ? "Open System Settings" : "Grant Access"),
                               [autoArm] { autoArm->requestAccessAndStart(); })});
}

Node CalendarSettingsView::nextCallRow() {
    const std::optional<UpcomingMeeting>& meeting = state_.nextMeeting();
    Node chip = meeting ? IconChip("video.badge.checkmark", Color::blue) : IconChip("calendar", Color::gray);
    // Starts empty and is filled by either branch below, so the row at the end is laid out the
    // same way with or without a meeting.
    Node text;
    if (meeting) {
        text = VStack(2,
                      {Text(meeting->title).font(13, Weight::medium).lineLimit(1),
                       Text(meeting->service + " \u00B7 " + relative(meeting->start, runLoop_.now()))
                           .font(11)
                           .foreground(Color::secondary)},
                      HAlign::leading);
    } else {
        // Tells apart two reasons for having no meeting: the scan is on but found none, or it is
        // off. The first text names the hosts from joinLinkHosts(), so it follows the table of
        // services.
        const std::string empty =
            state_.get(Settings::calendarAutoArm)
                ? "No upcoming Zoom, Teams or Meet events found. Quietcurtain looks for a join link (" +
                      joinLinkHosts() +
                      ") in the event's URL, location or notes \u2014 a meeting with one of those words only "
                      "in its title will not match."
                : std::string("Turn on Calendar Auto-Arm to scan for meetings.");
        text = Text(empty).font(12).foreground(Color::secondary).fixedSize(false, true);
    }
    Node row = HStack(11, {std::move(chip), std::move(text), Spacer()}, VAlign::center);
    row.padding(EdgeInsets{9, 0, 9, 0});
    return row;
}

// Names why there is no check result yet: "off" when the switch is off, "waiting" when it is on
// without calendar access, and "checking" when both are in place. The switch is tested first, so
// missing access goes unmentioned while it is off.
std::string_view CalendarSettingsView::autoArmWaits() const {
    if (!state_.get(Settings::calendarAutoArm)) return "off";
    return state_.calendarAccessGranted() ? "checking" : "waiting";
}

// The time and the status come from separate values, so either may be present without the other.
// An empty status falls back to a hint, passed on together with the word from autoArmWaits().
Node CalendarSettingsView::lastCheckRow() {
    const std::optional<Date> checked = state_.calendarLastCheck();
    const std::string status = state_.get(Settings::calendarLastCheckStatus);
    return SettingsRow(
        IconChip("arrow.clockwise", Color::gray),
        checked ? "Checked at " + environment_.timeOfDayWithSeconds(*checked) : "Not checked yet",
        detailText(status.empty()
                       ? desktopText("Turn Calendar Auto-Arm on to start scanning.", autoArmWaits())
                       : desktopText(status),
                   Color::secondary),
        {});
}

Node CalendarSettingsView::body() {
    AppState* state = &state_;
    // The switch only stores; onEvaluated starts or stops the scan when it sees the change.
    Binding<bool> autoArm{[state] { return state->get(Settings::calendarAutoArm); },
                          [state](bool on) { state->set(Settings::calendarAutoArm, on); }};
    const std::int64_t minutes = state_.get(Settings::calendarLeadMinutes);

    Node sources =
        HStack(11,
               {IconChip("globe", Color::teal),
                Text("Works with Google & Exchange calendars").font(12.5, Weight::medium), Spacer()},
               VAlign::center);
    sources.padding(EdgeInsets{9, 0, 9, 0});

    // The calendar chooser is embedded only while access is granted. It reads its list when it
    // appears, so bringing it in after the grant lets that read happen with access in place.
    return VStack(
        20,
        {SettingsCard("Calendar Auto-Arm", leadSentence(minutes),
                      {SettingsToggleRow("calendar.badge.clock", Color::red, "Arm before scheduled calls",
                                         "Reads your calendar to get ahead of meetings", autoArm, false)}),
         SettingsCard("Arm Ahead Of The Meeting",
                      "Longer means you are covered while people join early; shorter means your real desktop "
                      "stays up until the last moment. Changing this rescans your calendar immediately.",
                      {leadTimeBlock()}),
         SettingsCard("Calendar Access", std::nullopt, {accessRow()}),
         When(state_.calendarAccessGranted(), [] { return Embed<CalendarChoiceCard>("calendars"); }),
         SettingsCard("Next Detected Call", std::nullopt, {nextCallRow()}),
         SettingsCard("Last Check", std::nullopt, {lastCheckRow()}),
         SettingsCard(
             std::nullopt,
             desktopText(
                 "Using Google Calendar? Add your Google account in System Settings \u25B8 Internet "
                 "Accounts (with Calendars enabled) and its events appear here automatically \u2014 no "
                 "separate sign-in needed."),
             {std::move(sources)})},
        HAlign::leading);
}

} // namespace qc
