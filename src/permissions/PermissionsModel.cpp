/*
 * Builds the permission rows that the interface shows, each from what the platform reports and
 * mostly a user setting as well, and publishes them with one flag for attention. refresh() makes
 * the rows in one go, but the Focus row depends on a look at the user's Shortcuts, which
 * checkShortcuts() requests and shortcutsChecked() receives later. A changed answer leads back
 * into refresh(); an unchanged one ends the cycle unless another refresh came in the meantime. The
 * row buttons act through the Services, and openSettings() handles the links the rows carry.
 */
#include "permissions/PermissionsModel.h"

#include "core/AppState.h"
#include "core/Protections.h"
#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "platform/Environment.h"
#include "platform/KeyText.h"
#include "platform/SystemSettings.h"
#include "platform/Workspace.h"
#include "protections/NotificationShield.h"
#include "protections/ShortcutsAppLauncher.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace qc {

namespace {

using State = PermissionItem::State;

// Kept as std::string so that the texts of the Focus row can join them to literals with +.
const std::string kOnName = NotificationShield::onShortcutName;
const std::string kOffName = NotificationShield::offShortcutName;

// The calendar status in words for the row's hint: its name, then what the user can do about it.
struct StatusWords {
    std::string_view name;
    std::string_view explanation;
};

// Shared by the denied and write-only statuses, since the way back is the same for both.
constexpr std::string_view kDeniedExplanation =
    "macOS will not prompt again, so the switch in System Settings \u25B8 Privacy & Security \u25B8 "
    "Calendars "
    "is the only way back. If Quietcurtain is not in that list, it has not asked yet on this build \u2014 "
    "quit and reopen it, then try Allow Access once more.";

// The views returned here point at string literals, so they stay valid after the call. A text
// assembled at run time could not be returned this way.
StatusWords wordsFor(CalendarAuthorization status) {
    switch (status) {
    case CalendarAuthorization::notDetermined:
        return {"not asked yet", "Clicking Allow Access shows the macOS prompt."};
    case CalendarAuthorization::restricted:
        return {"restricted by this Mac's policy",
                "A profile or parental control on this Mac is blocking calendar access; the app cannot "
                "override it."};
    case CalendarAuthorization::denied:
        return {"denied", kDeniedExplanation};
    case CalendarAuthorization::fullAccess:
        return {"full access", ""};
    case CalendarAuthorization::writeOnly:
        return {"write-only (not enough \u2014 events cannot be read)", kDeniedExplanation};
    }
    // The system may add statuses this build does not know.
    return {"an unrecognised state", ""};
}

// Write-only access counts as missing because Calendar Auto-Arm has to read events. The switch has
// no default label, so a compiler that warns about unhandled enumerators can point out a new
// status; a value outside the enumeration falls through to unknown.
State calendarState(CalendarAuthorization status) {
    switch (status) {
    case CalendarAuthorization::notDetermined:
        return State::notAsked();
    case CalendarAuthorization::fullAccess:
        return State::granted();
    case CalendarAuthorization::restricted:
    case CalendarAuthorization::denied:
    case CalendarAuthorization::writeOnly:
        return State::missing();
    }
    return State::unknown(desktopText("macOS reported a status this build does not recognise."));
}

} // namespace

// self_ holds a pointer to this object, and pending checks keep only weak references to it.
// Destroying the model destroys self_, which makes those references expire. The pointer stays
// right because the model cannot be copied.
PermissionsModel::PermissionsModel(Services& services)
    : services_(services), self_(std::make_shared<PermissionsModel*>(this)) {}

PermissionsModel::~PermissionsModel() = default;

// find() comes first to tell an existing model from a new one: only a model created here is
// refreshed. One that is already installed is returned as it stands, so calling this repeatedly
// does not rebuild the rows.
PermissionsModel& PermissionsModel::shared() {
    Services& services = Services::current();
    if (PermissionsModel* model = services.find<PermissionsModel>()) return *model;
    PermissionsModel& model = services.get<PermissionsModel>();
    model.refresh();
    return model;
}

void PermissionsModel::refresh() {
    std::vector<PermissionItem> rows{accessibilityRow(), calendarRow(), focusRow()};
    // This row appears only while approval is pending, so the list has three or four entries.
    if (services_.platform().loginItems.status() == LoginItemStatus::requiresApproval)
        rows.push_back(loginItemsRow());
    // Worked out before the rows are moved into items, because afterwards the local vector can no
    // longer be relied on to hold them.
    const bool attention =
        std::any_of(rows.begin(), rows.end(), [](const PermissionItem& row) { return row.state.blocks(); });
    // Assigned at every refresh, so observers hear of it even when nothing changed.
    items = std::move(rows);
    needsAttention = attention;
    // Started after publishing, so the rows show the last known answer while the check runs. A
    // sandboxed build skips it, since it cannot list Shortcuts.
    if (focusRowInUse() && !AppState::isSandboxed()) checkShortcuts();
}

// The returned text is what openSettings() later hands to paneForDeepLink() to find the page
// again.
std::optional<std::string> PermissionsModel::settingsPage(SettingsPane pane) const {
    if (!services_.platform().systemSettings.has(pane)) return std::nullopt;
    return std::string(deepLink(pane));
}

// The state combines three facts in order: whether the paste guard is switched on, whether the
// process is trusted, and whether the guard failed despite that trust. The button offered depends
// on the first two only.
PermissionItem PermissionsModel::accessibilityRow() {
    AppState& state = services_.get<AppState>();
    const bool wanted = state.get(Settings::blockSensitivePaste);
    // Asked without a prompt, because refresh() runs often and must not bring up the system's
    // request each time.
    const bool trusted = services_.platform().accessibility.isProcessTrusted(false);

    PermissionItem row;
    row.id = accessibilityID;
    row.icon = "hand.raised.fill";
    row.tint = PermissionItem::Tint::orange;
    row.title = desktopText("Accessibility", accessibilityID);
    row.feature = "Accidental-Paste Guard";
    row.reason = KeyText::inText(
        desktopText(
            "Blocking a paste means consuming the \u2318V keystroke before it reaches the app you are "
            "sharing. macOS only lets a process do that once you have trusted it for Accessibility "
            "\u2014 there is no narrower permission for it."),
        services_.platform().environment.keyNames());
    row.consequence = "Everything else keeps working. Only the paste guard stops: a password or API key "
                      "pasted mid-share would go through.";
    row.settingsURL = settingsPage(SettingsPane::accessibility);
    row.regrantHint = desktopText(
        trusted ? "macOS drops this grant whenever Quietcurtain is updated or re-signed, and re-ticking the "
                  "switch is often not enough. If the paste guard stops working, select Quietcurtain in "
                  "that list, remove it with \u201C\u2212\u201D, then add it again with \u201C+\u201D."
                : "If Quietcurtain is already listed but switched off, remove it with \u201C\u2212\u201D and "
                  "add it again \u2014 macOS keeps a stale entry after an update that the switch alone will "
                  "not fix.");

    // The setting is tested first: with the guard off, a missing trust is no problem and the row
    // reads as not needed.
    if (!wanted) {
        row.state = State::notNeeded();
    } else if (!trusted) {
        row.state = State::missing();
    } else if (state.pasteGuardState() == AppState::PasteGuardState::failed) {
        // Trust alone does not prove that the guard works. This case has no fix button, so the row
        // relies on its settings link and the advice in its texts.
        row.state =
            State::failed(desktopText("Granted, but macOS still refuses the paste guard \u2014 remove "
                                      "Quietcurtain from the Accessibility list with \u201C\u2212\u201D and "
                                      "add it again with \u201C+\u201D."));
    } else {
        row.state = State::granted();
    }

    // The buttons capture the Services rather than this model, so a row copied into a view does
    // not depend on the model's lifetime. The Services must still exist when the button is
    // pressed.
    Services* services = &services_;
    if (!wanted) {
        row.fix = PermissionItem::Fix{"Turn on the Paste Guard", [services] {
                                          // The setting reconciles the engine; the guard then follows it.
                                          services->get<AppState>().set(Settings::blockSensitivePaste, true);
                                          services->get<Protections>().syncPasteGuard();
                                      }};
    } else if (!trusted) {
        // Here the prompt is wanted, as the user pressed the button. The result is dropped because
        // it describes the moment of the call; a later refresh reads the trust again.
        row.fix = PermissionItem::Fix{desktopText("Ask macOS"), [services] {
                                          (void)services->platform().accessibility.isProcessTrusted(true);
                                      }};
    }
    return row;
}

// Unlike the Accessibility row, this one offers a button for every status short of full access
// while the feature is on, including denied, where the hint explains what to do if no prompt
// appears.
PermissionItem PermissionsModel::calendarRow() {
    AppState& state = services_.get<AppState>();
    const bool wanted = state.get(Settings::calendarAutoArm);
    const CalendarAuthorization status = services_.platform().eventStore.authorizationStatus();

    PermissionItem row;
    row.id = calendarID;
    row.icon = "calendar";
    row.tint = PermissionItem::Tint::red;
    row.title = "Calendar";
    row.feature = "Calendar Auto-Arm";
    row.reason = "To turn protection on before a call starts, Quietcurtain has to see that the call is "
                 "scheduled. It reads your upcoming events and looks for a Zoom, Teams, Meet or Webex join "
                 "link. Read-only \u2014 it never creates, edits or deletes anything.";
    row.consequence = "Protection no longer arms ahead of scheduled calls. Live detection and the hotkey are "
                      "unaffected.";
    row.settingsURL = settingsPage(SettingsPane::calendars);
    // The system's status matters only while the feature is on; a denied calendar with Auto-Arm
    // off still gives a row that is not needed.
    row.state = wanted ? calendarState(status) : State::notNeeded();

    Services* services = &services_;
    if (!wanted) {
        row.fix = PermissionItem::Fix{"Turn on Calendar Auto-Arm", [services] {
                                          services->get<AppState>().set(Settings::calendarAutoArm, true);
                                          services->get<CalendarAutoArm>().requestAccessAndStart();
                                      }};
    } else if (status != CalendarAuthorization::fullAccess) {
        row.fix = PermissionItem::Fix{
            "Allow Access\u2026", [services] { services->get<CalendarAutoArm>().requestAccessAndStart(); }};
    }

    using Kind = State::Kind;
    const Kind kind = row.state.kind();
    // Granted and not-needed rows get no hint. For a status of notDetermined and no note, the text
    // handed on is "macOS reports: not asked yet. Clicking Allow Access shows the macOS prompt."
    if (kind == Kind::unknown || kind == Kind::missing || kind == Kind::notAsked) {
        const StatusWords words = wordsFor(status);
        std::string hint;
        const std::optional<std::string>& note = state.calendarRequestNote();
        if (note) hint = desktopText(*note) + " ";
        // The status and what to do about it are one text to the desktop's words, which may say them
        // together or leave out what the note said already.
        hint +=
            desktopText("macOS reports: " + std::string(words.name) + ". " + std::string(words.explanation),
                        note.value_or(""));
        row.regrantHint = std::move(hint);
    }
    return row;
}

// Either setting is enough to need the Shortcuts. Both the row's state and the decision to start a
// check use this test, so they agree.
bool PermissionsModel::focusRowInUse() const {
    const AppState& state = services_.get<AppState>();
    return state.get(Settings::enableDoNotDisturb) || state.get(Settings::blockNotificationsWhileSharing);
}

// Reads the stored answer of the last check and starts none itself; refresh() does that once the
// rows are published.
PermissionItem PermissionsModel::focusRow() {
    const bool inUse = focusRowInUse();

    PermissionItem row;
    row.id = focusID;
    row.icon = "moon.fill";
    row.tint = PermissionItem::Tint::indigo;
    row.title = "Focus / Do Not Disturb";
    row.feature = "Notification Blocker";
    row.reason = desktopText(
        "macOS gives apps no direct way to turn Focus on. The only public route is to run a "
        "Shortcut, so Quietcurtain needs two of them \u2014 \u201C" +
        kOnName + "\u201D and \u201C" + kOffName + "\u201D \u2014 that switch a Focus on and off.");
    row.consequence = "Notification banners keep appearing over the shared screen. Every other protection "
                      "still engages.";
    row.settingsURL = settingsPage(SettingsPane::focus);
    row.regrantHint =
        desktopText("Both Shortcuts must be named exactly as above \u2014 Quietcurtain runs them by name.");

    if (!inUse) {
        // Must come before the test for a missing answer: no check runs in a sandboxed build, so
        // the row would otherwise say "Checking…" forever.
        row.state = State::notNeeded();
    } else if (AppState::isSandboxed()) {
        row.state = State::unknown(
            "The App Store build cannot list Shortcuts inside its sandbox or verify their "
            "result. Create \u201C" +
            kOnName + "\u201D and \u201C" + kOffName + "\u201D with the correct Focus actions.");
    } else if (!dndConfigured_) {
        row.state = State::unknown("Checking\u2026");
    } else {
        // The optional has a value here, as the branch above took the empty case. Later checks
        // leave the old answer in place, so the row does not fall back to "Checking…".
        row.state = *dndConfigured_ ? State::granted() : State::missing();
    }

    Services* services = &services_;
    if (inUse) {
        row.fix = PermissionItem::Fix{
            "Open Shortcuts", [services] { ShortcutsAppLauncher::open(services->platform().workspace); }};
    } else {
        // Switching on this one setting is enough for focusRowInUse() to become true.
        row.fix = PermissionItem::Fix{
            "Turn on the Notification Blocker",
            [services] { services->get<AppState>().set(Settings::blockNotificationsWhileSharing, true); }};
    }
    return row;
}

// The state is fixed because refresh() adds this row only while approval is pending. There is no
// fix button, since approval happens in the system's settings.
PermissionItem PermissionsModel::loginItemsRow() const {
    PermissionItem row;
    row.id = loginItemsID;
    row.icon = "power";
    row.tint = PermissionItem::Tint::green;
    row.title = "Login Items";
    row.feature = "Launch at login";
    row.reason = "Registration succeeded, and macOS is holding it until you approve Quietcurtain under Login "
                 "Items. This is an approval, not a denial \u2014 nothing failed.";
    row.consequence = "Quietcurtain will not start on its own after you sign in.";
    row.state = State::missing();
    row.settingsURL = settingsPage(SettingsPane::loginItems);
    return row;
}

void PermissionsModel::checkShortcuts() {
    // The views refresh every few seconds while a listing may take longer: without this, each refresh
    // would start one more child process on top of those still running.
    if (checkRunning_) {
        // Several requests during one check collapse into this single flag, so five refreshes lead
        // to one further check, not five.
        checkAgain_ = true;
        return;
    }
    checkRunning_ = true;
    std::weak_ptr<PermissionsModel*> self = self_;
    // The callback locks the weak reference first and does nothing if the model has been
    // destroyed.
    NotificationShield::isConfigured(services_, [self](bool configured) {
        if (const auto model = self.lock()) (*model)->shortcutsChecked(configured);
    });
}

void PermissionsModel::shortcutsChecked(bool configured) {
    // Cleared before refresh() can run below; otherwise the check it starts would only be noted as
    // a repeat and never begin.
    checkRunning_ = false;
    const bool again = std::exchange(checkAgain_, false);
    // An empty optional differs from both true and false, so the first answer always refreshes. If
    // it is true, refresh() shows the row as granted and checks again; a second true matches and
    // the cycle stops.
    if (dndConfigured_ != configured) {
        dndConfigured_ = configured;
        refresh(); // which checks once more while the row is in use
        return;
    }
    // A refresh came while this check ran: what the Shortcuts were then is not known yet.
    if (again && focusRowInUse() && !AppState::isSandboxed()) checkShortcuts();
}

// Being static, this uses the current Services, not those of a particular model.
void PermissionsModel::openSettings(const std::string& url) {
    Platform& platform = Services::current().platform();
    // Known pages go to the settings service first; as their links are addresses too, they would
    // otherwise end up in the workspace.
    if (const auto pane = paneForDeepLink(url)) {
        platform.systemSettings.open(*pane);
        return;
    }
    // An address has a scheme: a letter, then letters, digits, "+", "-" or ".", then a colon.
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // The first character must be a letter and later ones may also be digits or the three
        // signs. "https:" passes, while "1a:" fails at its first character and "a b:" at the
        // space.
        if (!letter && (i == 0 || !other)) return;
    }
    platform.workspace.openURL(url);
}

} // namespace qc
