/*
 * Shows the recorded Privacy Mode sessions: a summary of recent ones, a row for each session and a
 * control that deletes them all. body() reads PrivacyHistory afresh on each evaluation and passes
 * each session through row(), which takes its icon from look() and its closing text from
 * trailing(). Durations in the rows and the summary share durationText(), so they read alike. The
 * only state changed here is confirmingClear_, which puts a question between the first click and
 * the deletion.
 */
#include "settings/HistorySettingsView.h"

#include "core/AppState.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/Environment.h"
#include "platform/RunLoop.h"
#include "popover/IconChip.h"
#include "settings/SettingsBlocks.h"

#include <algorithm>
#include <cmath>

namespace qc {

namespace {

struct SourceLook {
    const char* symbol;
    Color tint;
    const char* name;
};

// Manual leaves the switch and shares the final return, so a value outside the listed cases is
// also shown as manual instead of running off the end.
SourceLook look(PrivacySession::Source source) {
    switch (source) {
    case PrivacySession::Source::calendar:
        return {"calendar.badge.clock", Color::red, "Calendar"};
    case PrivacySession::Source::detected:
        return {"video.fill", Color::blue, "Auto-detected"};
    case PrivacySession::Source::manual:
        break;
    }
    return {"hand.tap.fill", Color::gray, "Manual"};
}

// Anything under one second shows as one second.
double atLeastOneSecond(double seconds) {
    return std::max(seconds, 1.0);
}

} // namespace

HistorySettingsView::HistorySettingsView()
    : HistorySettingsView(PrivacyHistory::shared(), AppState::shared(),
                          Services::current().platform().environment,
                          Services::current().platform().runLoop) {}

// Both are observed because a row's state depends on both: the history says what is recorded,
// AppState whether Privacy Mode is still on.
HistorySettingsView::HistorySettingsView(PrivacyHistory& history, AppState& state, Environment& environment,
                                         RunLoop& runLoop)
    : history_(history), state_(state), environment_(environment), runLoop_(runLoop) {
    observe(history_.objectWillChange);
    observe(state_.objectWillChange);
}

// Gives the largest unit that is not zero, plus the next one down if that is not zero either. 3725
// seconds split into 1, 2 and 5 and give "1h 2m"; 3605 give just "1h", as the 5 seconds are not
// adjacent to the hours; 45 give "45s". Negative values give nothing, and so does NaN, which is
// why the test is written as a negated comparison.
std::optional<std::string> HistorySettingsView::durationText(double seconds) {
    // Beyond this a count of hours no longer fits the integers below.
    if (!(seconds >= 0) || seconds > 1e15) return std::nullopt;
    const auto whole = static_cast<long long>(std::floor(seconds));
    const long long units[] = {whole / 3600, whole / 60 % 60, whole % 60};
    const char* names[] = {"h", "m", "s"};
    std::size_t first = 0;
    // Stops at index 2 even when all three units are zero, so 0 seconds gives "0s" and the index
    // stays inside the arrays.
    while (first < 2 && units[first] == 0)
        ++first;
    std::string out = std::to_string(units[first]) + names[first];
    if (first < 2 && units[first + 1] != 0) out += " " + std::to_string(units[first + 1]) + names[first + 1];
    return out;
}

// Running is tested before the missing end, or a session still in progress could be reported as
// interrupted. A session whose end lies before its start, as after a clock change, is clamped to 0
// and then shown as "1s".
std::string HistorySettingsView::trailing(const PrivacySession& session, bool isRunning) {
    if (isRunning) return "In progress";
    // Never closed: the application ended while Privacy Mode was on.
    if (!session.end) return "Interrupted";
    return durationText(atLeastOneSecond(std::max(*session.end - session.start, 0.0)))
        .value_or("Interrupted");
}

std::string HistorySettingsView::summary() const {
    const std::vector<PrivacySession> recent = history_.sessionsSince(runLoop_.now() - kSummarySeconds);
    if (recent.empty()) return "No sessions in the last 7 days";
    const std::size_t n = recent.size();
    // A total of 0 is raised to one second and reads "1s"; the fallback text is reached only when
    // durationText() refuses the value.
    const std::string total =
        durationText(atLeastOneSecond(PrivacyHistory::totalDuration(recent))).value_or("0 min");
    return std::to_string(n) + " session" + (n == 1 ? "" : "s") + " \u00B7 " + total + " protected";
}

Node HistorySettingsView::row(const PrivacySession& session, bool isRunning, bool showsDivider) const {
    const SourceLook source = look(session.source);
    // Follows the same order of cases as trailing(), so colour and text agree: green for running,
    // orange for no end, grey for a finished session.
    const Color trailingColour = isRunning ? Color::green : !session.end ? Color::orange : Color::secondary;
    Node line = HStack(
        11,
        {IconChip(source.symbol, source.tint),
         VStack(
             2,
             {Text(session.label).font(13, Weight::medium).lineLimit(1),
              Text(std::string(source.name) + " \u00B7 " + environment_.abbreviatedDateAndTime(session.start))
                  .font(11)
                  .foreground(Color::secondary)},
             HAlign::leading),
         Spacer(), Text(trailing(session, isRunning)).font(11.5, Weight::medium).foreground(trailingColour)},
        VAlign::center);
    line.padding(EdgeInsets{9, 0, 9, 0});
    return VStack(0, {std::move(line), When(showsDivider, [] { return Divider().opacity(0.4); })},
                  HAlign::center);
}

// Deleting takes two clicks: the first only sets confirmingClear_, which replaces the button with
// the record count, Cancel and Delete. Both answers reset the flag, so the next deletion has to be
// confirmed again.
Node HistorySettingsView::clearRow() {
    std::vector<Node> items{Spacer()};
    if (!confirmingClear_) {
        items.push_back(Button("Clear History\u2026", [this] {
                            setState(confirmingClear_, true);
                        }).controlSize(ControlSize::small));
    } else {
        PrivacyHistory* history = &history_;
        items.push_back(Text("Delete all " + std::to_string(history_.sessions().size()) + " records?")
                            .font(11.5)
                            .foreground(Color::secondary));
        items.push_back(
            Button("Cancel", [this] { setState(confirmingClear_, false); }).controlSize(ControlSize::small));
        items.push_back(Button("Delete", [this, history] {
                            history->clear();
                            setState(confirmingClear_, false);
                        }).controlSize(ControlSize::small));
    }
    return HStack(std::move(items), VAlign::center);
}

Node HistorySettingsView::body() {
    Node summaryRow = HStack(11,
                             {IconChip("shield.lefthalf.filled", Color::brown),
                              VStack(2,
                                     {Text(summary()).font(13, Weight::medium),
                                      Text("Time still running is counted once the session ends.")
                                          .font(11)
                                          .foreground(Color::secondary)},
                                     HAlign::leading),
                              Spacer()},
                             VAlign::center);
    summaryRow.padding(EdgeInsets{9, 0, 9, 0});

    const std::vector<PrivacySession>& sessions = history_.sessions();
    std::vector<Node> rows;
    if (sessions.empty()) {
        Node empty = HStack(11,
                            {IconChip("clock", Color::gray),
                             Text("Nothing yet. Turn Privacy Mode on and it will be logged here.")
                                 .font(12)
                                 .foreground(Color::secondary),
                             Spacer()},
                            VAlign::center);
        empty.padding(EdgeInsets{9, 0, 9, 0});
        rows.push_back(std::move(empty));
    }
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        // Only the newest session can be the one recording, and only while Privacy Mode is on.
        const bool running = i == 0 && history_.isRecording() && state_.isPrivacyActive();
        // Rows are known by their start: every row but the last has a divider.
        const bool divider = sessions[i].start != sessions.back().start;
        Node node = row(sessions[i], running, divider);
        // The start time stays with a session while its index shifts by one whenever a newer
        // session is added in front, so the index would not identify the row.
        node.id(std::to_string(sessions[i].start.secondsSince1970()));
        rows.push_back(std::move(node));
    }

    return VStack(
        20,
        {SettingsCard("Last 7 Days", std::nullopt, {std::move(summaryRow)}),
         SettingsCard("Sessions",
                      desktopText("Kept on this Mac only \u2014 never uploaded \u2014 and limited to the 100 "
                                  "most recent sessions."),
                      std::move(rows)),
         When(!sessions.empty(), [this] { return clearRow(); })},
        HAlign::leading);
}

} // namespace qc
