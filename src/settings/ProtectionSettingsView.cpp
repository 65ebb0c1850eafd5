/*
 * Builds the Protection pane as three cards of switches. The settings live in AppState and are
 * reached through two-way bindings, so the pane holds no copy of them. Its one piece of state is
 * the accessibility trust, read in the constructor and then, while the pane is shown, on a timer
 * and whenever the application becomes active. body() combines that trust with the paste switch
 * and AppState's guard state to show no warning, one for a guard that failed, or one for missing
 * access.
 */
#include "settings/ProtectionSettingsView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "permissions/Permissions.h"
#include "permissions/PermissionsModel.h"
#include "platform/Shell.h"
#include "platform/SystemSettings.h"
#include "popover/IconChip.h"
#include "settings/SettingsBlocks.h"

namespace qc {

namespace {

// The binding keeps the address of the setting and not a copy, so the argument must outlive the
// binding, as the named members of Settings passed below do. A temporary would compile and leave a
// dangling pointer.
Binding<bool> setting(AppState& state, const Setting<bool>& which) {
    AppState* app = &state;
    const Setting<bool>* key = &which;
    return Binding<bool>{[app, key] { return app->get(*key); }, [app, key](bool on) { app->set(*key, on); }};
}

// Without an action (a settings page this desktop does not have) the row shows no button.
Node warningRow(const char* symbol, std::string title, std::string detail, const char* button,
                std::function<void()> action) {
    std::vector<Node> controls;
    if (action) controls.push_back(Button(button, std::move(action)));
    return SettingsRow(IconChip(symbol, Color::orange), std::move(title),
                       Text(std::move(detail)).font(11).foreground(Color::secondary).fixedSize(false, true),
                       std::move(controls));
}

} // namespace

ProtectionSettingsView::ProtectionSettingsView()
    : ProtectionSettingsView(AppState::shared(), Services::current().platform().runLoop,
                             Services::current().platform().shell) {}

// The trust is read during construction so that the first body() already knows which warning to
// show, without waiting for the timer. Passing false is the form used for reading; the Grant
// Access button passes true.
ProtectionSettingsView::ProtectionSettingsView(AppState& state, RunLoop& runLoop, Shell& shell)
    : state_(state), runLoop_(runLoop), shell_(shell),
      accessibilityTrusted_(Permissions::checkAccessibility(false)) {
    observe(state_.objectWillChange);
}

void ProtectionSettingsView::onAppear() {
    // Both callbacks capture this and change a member, so neither may outlive the pane;
    // onDisappear replaces them.
    trustTimer_ = runLoop_.every(kTrustIntervalSeconds, [this] { refreshAccessibility(); });
    // The user returning from the system's settings sees a grant at once.
    activation_ = shell_.didBecomeActive.connect([this] { refreshAccessibility(); });
}

void ProtectionSettingsView::onDisappear() {
    trustTimer_ = Timer();
    activation_ = Connection();
}

void ProtectionSettingsView::refreshAccessibility() {
    const bool trusted = Permissions::checkAccessibility(false);
    // An unchanged trust costs no evaluation.
    if (trusted != accessibilityTrusted_) setState(accessibilityTrusted_, trusted);
}

Node ProtectionSettingsView::body() {
    // The bindings capture this pointer and not the pane, so they rely on AppState alone staying
    // alive.
    AppState* state = &state_;
    const bool widgets = state_.get(Settings::hideWidgets);
    // Widgets can only be covered together with the icons: the icons switch shows on while they are.
    Binding<bool> icons{
        [state] { return state->get(Settings::hideDesktopIcons) || state->get(Settings::hideWidgets); },
        [state](bool on) { state->set(Settings::hideDesktopIcons, on); }};
    Node iconsRow = SettingsToggleRow(
        "desktopcomputer", Color::blue, desktopText("Hide Desktop Icons"),
        widgets ? std::optional<std::string>(desktopText("Hidden anyway while Hide Mac Widgets is on"))
                : std::nullopt,
        icons, true);
    // The switch reads two settings but writes one. With hideDesktopIcons off and hideWidgets on
    // it shows on, and turning it off would change nothing the user sees, so it is disabled. Once
    // widgets are switched off it shows the stored hideDesktopIcons again, here off. This has to
    // come before the row is moved into the card.
    iconsRow.disabled(widgets);

    Node overrides = SettingsCard(
        "Global Overrides",
        desktopText("Each switch takes effect straight away \u2014 including while Privacy Mode is on."),
        {std::move(iconsRow),
         SettingsToggleRow(
             "rectangle.3.group", Color::purple, desktopText("Hide Mac Widgets"),
             "Hides the desktop icons as well \u2014 widgets can only be covered together with them",
             setting(state_, Settings::hideWidgets), true),
         SettingsToggleRow("moon.fill", Color::indigo, "Enable Do Not Disturb",
                           desktopText("Requires the Quietcurtain DND On / Off Shortcuts \u2014 see General"),
                           setting(state_, Settings::enableDoNotDisturb), true),
         SettingsToggleRow("photo.on.rectangle.angled", Color::teal,
                           desktopText("Cover Wallpaper with Studio Backdrop"),
                           desktopText("Drawn over your wallpaper \u2014 your own picture is never changed"),
                           setting(state_, Settings::changeWallpaper), true),
         SettingsToggleRow("eye.slash.fill", Color::purple, "Blur Confidential Apps", std::nullopt,
                           setting(state_, Settings::blurConfidentialApps), false)});

    const bool guard = state_.get(Settings::blockSensitivePaste);
    // At most one warning applies, since this one needs the trust and accessNeeded needs its
    // absence. With the guard switched on but not trusted, only the access row shows, whatever
    // pasteGuardState() says; with the guard switched off, neither does.
    const bool notWorking =
        guard && accessibilityTrusted_ && state_.pasteGuardState() == AppState::PasteGuardState::failed;
    const bool accessNeeded = guard && !accessibilityTrusted_;
    // Asked of the platform because a desktop may have no such page. The action below then stays
    // empty and warningRow leaves out its button, while the instructions still show.
    const bool settingsPage = Services::current().platform().systemSettings.has(SettingsPane::accessibility);
    Node notWorkingRow = When(notWorking, [settingsPage] {
        std::function<void()> open;
        if (settingsPage)
            open = [] { PermissionsModel::openSettings(std::string(deepLink(SettingsPane::accessibility))); };
        return warningRow(
            "exclamationmark.triangle.fill", desktopText("Granted, but not working"),
            desktopText("macOS still refuses the paste guard. This happens after an update: remove "
                        "Quietcurtain from Accessibility with \u201C\u2212\u201D, then add it again with "
                        "\u201C+\u201D."),
            "Open Settings", std::move(open));
    });
    // This button does not depend on settingsPage, because it asks through
    // checkAccessibility(true) and opens no page by address. The result is not used here:
    // refreshAccessibility() notices a grant at the next tick or activation, and the row then goes
    // away.
    Node accessRow = When(accessNeeded, [] {
        return warningRow("lock.shield.fill", "Accessibility access needed",
                          "Quietcurtain needs Accessibility permission to intercept the paste keystroke.",
                          "Grant Access", [] { Permissions::checkAccessibility(true); });
    });
    // The adjacent literals join into one string before withKeysShown gets it, so each piece must
    // carry the space that parts it from the next. The switch's last argument is true where
    // another row follows it in a card; here that is the case only while one of the two warnings
    // shows.
    Node paste = SettingsCard(
        "Accidental-Paste Guard",
        state_.withKeysShown(
            "While Privacy Mode is on, watches \u2318V, \u21E7\u2318V and \u2325\u21E7\u2318V and holds a "
            "paste "
            "that looks "
            "sensitive \u2014 recognisable passwords, API keys, auth tokens and card numbers \u2014 so it "
            "can't "
            "land in a "
            "shared window by mistake. Press \u2318V again within a few seconds, in the same app, to paste "
            "anyway. It "
            "recognises patterns, not every secret, and Edit \u25B8 Paste or a right-click Paste never "
            "passes "
            "through it."),
        {SettingsToggleRow("doc.on.clipboard", Color::orange, "Block sensitive clipboard pastes",
                           "Stop passwords & tokens from being pasted mid-share",
                           setting(state_, Settings::blockSensitivePaste), notWorking || accessNeeded),
         std::move(notWorkingRow), std::move(accessRow)});

    // This setting is stored apart from enableDoNotDisturb in the first card, although both rows
    // name the same Shortcuts: turning one switch here does not move the other. Nothing read in
    // body() affects this card, so it has no warning row, even if the Shortcuts are not set up.
    Node notifications = SettingsCard(
        "Notification Blocker",
        desktopText("Keeps a Focus on while you share so no message previews pop up (macOS suppresses all "
                    "banners together \u2014 it can't hide just one app's). Held notifications stay in "
                    "Notification Center; after the call Quietcurtain shows how long they were held and "
                    "which comms apps were running so you know where to look."),
        {SettingsToggleRow("bell.slash.fill", Color::red, "Block notification pop-ups while sharing",
                           desktopText("Requires the same DND Shortcuts \u2014 see General. This also "
                                       "requests Focus"),
                           setting(state_, Settings::blockNotificationsWhileSharing), false)});

    return VStack(20, {std::move(overrides), std::move(paste), std::move(notifications)}, HAlign::leading);
}

} // namespace qc
