/*
 * Builds the settings window's left column from the values handed in on each evaluation.
 * SettingsSidebar lays out the parts; the rows and the status pill are embedded components because
 * they keep a hover flag of their own, while the meeting pill is a plain function with nothing to
 * remember. Values flow down through constructors and update, and clicks flow back through
 * closures: a tab row writes the selection binding, the action rows raise the bug report flag or
 * ask the shell to quit, and the status pill toggles AppState.
 */
#include "settings/SettingsSidebar.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "permissions/PermissionsModel.h"
#include "platform/Environment.h"
#include "platform/RunLoop.h"
#include "platform/Shell.h"
#include "popover/BrandMark.h"
#include "popover/RelativeTime.h"
#include "report/SystemProfile.h"

namespace qc {

namespace {

// The label shared by tab rows and action rows: symbol tile, title, what follows, on a rounded
// background that takes clicks over its whole rectangle.
Node rowLabel(Node tile, const std::string& title, Node trailing, double fillOpacity) {
    // The spacer keeps the trailing node at the far edge. A fill opacity of 0 becomes a clear
    // background, so a resting row shows no tint.
    return HStack(10,
                  // The title keeps to one line also while the list's scroller takes its room.
                  {std::move(tile),
                   Text(title).font(12.5, Weight::medium).foreground(Color::primary).fixedSize(true, false),
                   Spacer(), std::move(trailing)},
                  VAlign::center)
        .padding(EdgeInsets{6, 8, 6, 8})
        .background(RoundedRectangle(8, CornerStyle::continuous)
                        .fill(fillOpacity > 0 ? Color::primary.opacity(fillOpacity) : Color::clear))
        .contentShape(Shape{ShapeKind::rectangle});
}

// Symbol and tile colors are separate so that a selected tab can invert them: white on the full
// tint, against the tint on a 16% wash of itself for the other rows.
Node symbolTile(const std::string& icon, Color symbol, Color tile) {
    return Image(icon)
        .font(11.5, Weight::semibold)
        .foreground(symbol)
        .frame(22, 22)
        .background(RoundedRectangle(6, CornerStyle::continuous).fill(tile));
}

} // namespace

// --- SidebarRow ---

SidebarRow::SidebarRow(SettingsTab tab, bool isSelected, std::function<void()> action,
                       std::reference_wrapper<PermissionsModel> permissions)
    : tab_(tab), isSelected_(isSelected), action_(std::move(action)), permissions_(permissions) {
    // The attention dot follows every refresh of the model.
    observe(permissions_.objectWillChange);
}

// Replaces the row's values while hovering_ and the subscription made in the constructor stay as
// they are. The model parameter is ignored because a reference member cannot be bound again, so a
// row has to be given the same model for its whole life.
void SidebarRow::update(SettingsTab tab, bool isSelected, std::function<void()> action,
                        std::reference_wrapper<PermissionsModel>) {
    tab_ = tab;
    isSelected_ = isSelected;
    action_ = std::move(action);
}

Node SidebarRow::body() {
    const SettingsTabInfo& info = SettingsTabs::info(tab_);
    Node tile = symbolTile(std::string(info.iconName), isSelected_ ? Color::white : info.tint,
                           isSelected_ ? info.tint : info.tint.opacity(0.16));
    // The tab is tested first, so the model is asked only by the Permissions row and the other
    // rows never show a dot.
    Node dot = When(tab_ == SettingsTab::permissions && permissions_.needsAttention(), [] {
        return Circle()
            .fill(Color::orange)
            .frame(7, 7)
            .help(desktopText("A feature you turned on is waiting on a macOS permission"));
    });
    // Selection wins over hover: a selected row stays at 0.09 under the pointer, while an
    // unselected one goes from 0 to 0.045.
    const double fill = isSelected_ ? 0.09 : hovering_ ? 0.045 : 0;
    return Button(rowLabel(std::move(tile), std::string(info.title), std::move(dot), fill), action_)
        .buttonStyle(ButtonStyle::plain)
        .onHover([this](bool inside) { setState(hovering_, inside); })
        .padding(EdgeInsets{0, 10, 0, 10});
}

// --- SidebarActionRow ---

SidebarActionRow::SidebarActionRow(std::string icon, Color tint, std::string title,
                                   std::function<void()> action)
    : icon_(std::move(icon)), tint_(tint), title_(std::move(title)), action_(std::move(action)) {}

// The action is replaced along with the look, so a later evaluation of the body uses the newest
// closure. hovering_ is left alone, so an update under the pointer does not drop the highlight.
void SidebarActionRow::update(std::string icon, Color tint, std::string title, std::function<void()> action) {
    icon_ = std::move(icon);
    tint_ = tint;
    title_ = std::move(title);
    action_ = std::move(action);
}

Node SidebarActionRow::body() {
    Node tile = symbolTile(icon_, tint_, tint_.opacity(0.16));
    return Button(rowLabel(std::move(tile), title_, Empty(), hovering_ ? 0.045 : 0), action_)
        .buttonStyle(ButtonStyle::plain)
        .onHover([this](bool inside) { setState(hovering_, inside); })
        .padding(EdgeInsets{0, 10, 0, 10});
}

// --- PrivacyStatusPill ---

PrivacyStatusPill::PrivacyStatusPill(bool isActive, std::reference_wrapper<AppState> state)
    : isActive_(isActive), state_(state) {}

// Takes over the flag only; state_ stays bound to the AppState given at construction.
void PrivacyStatusPill::update(bool isActive, std::reference_wrapper<AppState>) {
    isActive_ = isActive;
}

// The look follows the flag passed down by the sidebar, not a fresh read of state_. A click
// changes AppState, and the pill turns over once update brings the new flag.
Node PrivacyStatusPill::body() {
    const bool on = isActive_;
    Node label =
        HStack(8,
               {Circle().fill(on ? Color::green : Color::secondary.opacity(0.5)).frame(7, 7),
                VStack(1,
                       {Text(on ? "Privacy Mode active" : "Privacy Mode off")
                            .font(11, Weight::semibold)
                            .foreground(on ? Color::green : Color::primary),
                        Text(on ? "Click to turn protection off" : "Click to protect your screen now")
                            .font(9.5)
                            .foreground(Color::secondary)},
                       HAlign::leading),
                Spacer(),
                Image(on ? "shield.lefthalf.filled" : "shield.slash")
                    .font(11, Weight::semibold)
                    .foreground(on ? Color::green : Color::secondary)},
               VAlign::center);
    // Hovering strengthens the fill in both states, from 0.13 to 0.2 when on and from 0.05 to 0.1
    // when off. The outline depends on the mode alone.
    const Color fill =
        on ? Color::green.opacity(hovering_ ? 0.2 : 0.13) : Color::primary.opacity(hovering_ ? 0.1 : 0.05);
    const Color outline = on ? Color::green.opacity(0.4) : Color::primary.opacity(0.1);
    label.padding(EdgeInsets{8, 10, 8, 10})
        .background(RoundedRectangle(8, CornerStyle::continuous).fill(fill))
        .overlay(RoundedRectangle(8, CornerStyle::continuous).stroke(outline, 1))
        .contentShape(Shape{ShapeKind::rectangle});
    // The click closure holds a pointer to AppState rather than to the pill, so it needs only
    // AppState to be alive when it runs.
    AppState* state = &state_;
    return Button(std::move(label), [state] { state->toggleMasterState(); })
        .buttonStyle(ButtonStyle::plain)
        .onHover([this](bool inside) { setState(hovering_, inside); })
        .help(on ? "Turn Privacy Mode off" : "Turn Privacy Mode on");
}

// --- UpcomingMeetingPill ---

Node UpcomingMeetingPill(const UpcomingMeeting& meeting, const AppState& state,
                         const SidebarContext& context) {
    const bool paused = state.isAutoArmPaused();
    // Without an arm date the meeting's start stands in, so the relative text below has a date to
    // count to.
    const Date arms = state.nextArmDate().value_or(meeting.start);
    // Once the calendar has armed ahead of this very meeting, its arm time lies behind and would read
    // "Arms now"; the pill says what happened, as the popover's card does.
    const bool armedEarly = state.isPreMeetingArm() && state.preMeetingEvent() == meeting;
    // The order of the tests decides the wording: a pause hides both other texts, even for a
    // meeting already armed early, and the relative time is worked out only when neither case
    // applies.
    const std::string first = paused       ? "Auto-arm paused"
                              : armedEarly ? "Armed early"
                                           : "Arms " + relativeText(arms, context.runLoop.now());
    const std::string tip = meeting.title + " \u2014 " + meeting.service + " starts at " +
                            context.environment.shortTimeOfDay(meeting.start) + "; " + "Privacy Mode arms " +
                            std::to_string(state.get(Settings::calendarLeadMinutes)) + " min before";
    Node pill = HStack(
        8,
        {Image(paused ? "pause.circle.fill" : "calendar.badge.clock")
             .font(11, Weight::semibold)
             .foreground(paused ? Color::orange : Color::red),
         VStack(1,
                {Text(first).font(11, Weight::semibold), Text(meeting.service + " \u00B7 " + meeting.title)
                                                             .font(9.5)
                                                             .foreground(Color::secondary)
                                                             .lineLimit(1)},
                HAlign::leading),
         Spacer()},
        VAlign::center);
    // A pause takes the red fill down to opacity 0, leaving the outline and the orange symbol to
    // carry the state.
    pill.padding(EdgeInsets{8, 10, 8, 10})
        .background(RoundedRectangle(8, CornerStyle::continuous).fill(Color::red.opacity(paused ? 0 : 0.1)))
        .overlay(RoundedRectangle(8, CornerStyle::continuous).stroke(Color::primary.opacity(0.1), 1))
        .help(tip);
    return pill;
}

// --- The sidebar ---

Node SettingsSidebar(Binding<SettingsTab> selectedTab, bool isPrivacyActive, AppState& state,
                     const SidebarContext& context) {
    Node header = HStack(10,
                         {BrandMark(30),
                          VStack(1,
                                 {Text("Quietcurtain").font(13.5, Weight::bold),
                                  Text("v" + SystemProfile(context.environment).appVersion())
                                      .font(10.5)
                                      .foreground(Color::secondary)},
                                 HAlign::leading),
                          Spacer()},
                         VAlign::center);
    header.padding(EdgeInsets{30, 14, 14, 14});

    PermissionsModel* permissions = &context.permissions;
    // Rows follow the order of allCases, and each is identified by its tab's title, so two tabs
    // must not share one.
    std::vector<Node> rows = ForEach(
        SettingsTabs::allCases, [](SettingsTab tab) { return SettingsTabs::title(tab); },
        [&](SettingsTab tab) {
            // The binding and the tab are captured by value because the click comes after this
            // call has returned and its locals are gone.
            std::function<void()> select = [selectedTab, tab] { selectedTab.set(tab); };
            return Embed<SidebarRow>("tab", tab, selectedTab.get() == tab, select, std::ref(*permissions));
        });
    // The list gives way to the cards below it when the window is short; its scroller shows then, so
    // that the tabs it no longer shows (More Apps, the last) can be seen to be there and reached.
    Node tabList = ScrollView(VStack(3, std::move(rows), HAlign::leading), Axis::vertical, true)
                       .frame(Frame{.maxHeight = kInfinity});

    // Both closures below copy a pointer to the object itself. They do not depend on the context
    // parameter, which need not outlive this call, but AppState and the shell must outlive the
    // rows.
    AppState* app = &state;
    Shell* shell = &context.shell;
    // Raising the flag is all the row does; SettingsView binds the same flag to its report sheet.
    Node report = Embed<SidebarActionRow>("report", std::string("ladybug.fill"), Color::red,
                                          std::string("Report a Bug"),
                                          std::function<void()>([app] { app->showBugReport = true; }));
    Node quit =
        Embed<SidebarActionRow>("quit", std::string("power"), Color::gray, std::string("Quit Quietcurtain"),
                                std::function<void()>([shell] { shell->quitConfirmingIfProtected(); }));
    quit.padding(Edges::bottom, 6);

    // The meeting is read once into a local, so the test and the dereference below see the same
    // value.
    const std::optional<UpcomingMeeting> meeting = state.nextMeeting();
    Node meetingPill = When(meeting.has_value(), [&] {
        return UpcomingMeetingPill(*meeting, state, context).padding(EdgeInsets{0, 14, 7, 14});
    });
    Node status = Embed<PrivacyStatusPill>("status", isPrivacyActive, std::ref(state));
    status.padding(EdgeInsets{0, 14, 14, 14});

    // The tab list is the one child with an unlimited height, so it takes up the slack and keeps
    // the actions and pills at the foot of the column.
    return VStack(3,
                  {std::move(header), std::move(tabList), std::move(report), std::move(quit),
                   std::move(meetingPill), std::move(status)},
                  HAlign::leading)
        .frame(Frame{.width = 212, .maxHeight = kInfinity, .alignment = Alignment::top})
        .background(Color::regularMaterial);
}

} // namespace qc
