/*
 * Lays out the Permissions pane from the model's items: a summary headline, one PermissionRow for
 * each item, and a fixed card of permissions that are never requested. The pane keeps no
 * permission state of its own. From onAppear to onDisappear a timer and the application's
 * activation signal ask the model to refresh, and the constructor observes the change signals of
 * the model and of AppState so that body() runs again with the current items. summarize() works
 * from the items alone and can be called without a pane.
 */
#include "settings/PermissionsSettingsView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "permissions/PermissionsModel.h"
#include "platform/Shell.h"
#include "popover/IconChip.h"
#include "settings/PermissionRow.h"
#include "settings/SettingsBlocks.h"

namespace qc {

namespace {

std::string joinedFeatures(const std::vector<const PermissionItem*>& rows) {
    std::string out;
    for (const PermissionItem* row : rows)
        out += (out.empty() ? "" : " \u00B7 ") + row->feature;
    return out;
}

Node neverAsked() {
    const bool sandboxed = AppState::isSandboxed();
    std::string microphone =
        desktopText("It asks CoreAudio which processes are running input \u2014 a list of "
                    "names, never audio. No microphone entitlement, no recording, no TCC "
                    "prompt.");
    if (sandboxed) microphone += " That works inside the App Store sandbox too.";
    // The two editions learn of a running camera in different ways, so the whole text is exchanged
    // here, while the microphone text only gains a sentence.
    const std::string camera =
        sandboxed
            ? "Never opened. In this edition it is inferred from the recording indicator macOS lights, which "
              "screen capture lights too."
            : desktopText("Never opened. CoreMediaIO reports whether a camera is running \u2014 a yes or no "
                          "per device, never an image.");
    return SettingsCard(
        "What Quietcurtain never asks for",
        desktopText("If macOS ever prompts you for one of these on Quietcurtain's behalf, something is wrong "
                    "\u2014 tell us through Report a Bug."),
        {DeclinedRow(
             "record.circle", "Screen Recording",
             desktopText("Masking a window needs its owner, position and size. Those read with no permission "
                         "at all; only window titles and actual pixels are gated, and Quietcurtain reads "
                         "neither."),
             true),
         DeclinedRow("mic.slash.fill", "Microphone", microphone, true),
         DeclinedRow("video.slash.fill", "Camera", camera, true),
         DeclinedRow(
             "folder.badge.questionmark", desktopText("Full Disk Access, Contacts, Photos"),
             desktopText(
                 "Never requested. The only files Quietcurtain opens are ones you pick yourself in an "
                 "Open panel \u2014 an app to add to a list, or a screenshot to attach to a bug "
                 "report."),
             false)});
}

} // namespace

// The first group that has members decides the headline. Two blocking items and one unconfirmed
// give "2 features you switched on cannot run yet." with the two features as detail, and the
// unconfirmed one is not mentioned. An empty list, or one whose other rows are still being
// checked, falls through to the last return and reads as ready.
PermissionsSummary summarize(const std::vector<PermissionItem>& items) {
    std::vector<const PermissionItem*> blocking;
    std::vector<const PermissionItem*> unconfirmed;
    for (const PermissionItem& item : items) {
        if (item.state.blocks()) blocking.push_back(&item);
        // A row still being checked is neither.
        if (item.state.kind() == PermissionItem::State::Kind::unknown &&
            item.state.text() != "Checking\u2026")
            unconfirmed.push_back(&item);
    }
    if (!blocking.empty()) {
        const std::size_t n = blocking.size();
        return {std::to_string(n) + " feature" + (n == 1 ? "" : "s") + " you switched on cannot run yet.",
                joinedFeatures(blocking), "exclamationmark.triangle.fill", Color::orange};
    }
    if (!unconfirmed.empty()) {
        // The symbol is the one used for blocked features, but the secondary colour sets doubt
        // apart from a known obstacle.
        return {"Everything that can be checked is ready \u2014 " + std::to_string(unconfirmed.size()) +
                    " can't be confirmed from here.",
                "Can't be confirmed: " + joinedFeatures(unconfirmed), "exclamationmark.triangle.fill",
                Color::secondary};
    }
    return {"Everything you have switched on can run.",
            "No permission is outstanding for the features you are using.", "checkmark.seal.fill",
            Color::green};
}

PermissionsSettingsView::PermissionsSettingsView()
    : PermissionsSettingsView(PermissionsModel::shared(), AppState::shared(),
                              Services::current().platform().runLoop, Services::current().platform().shell) {}

// The four references are kept, not owned, so the objects behind them must outlive the pane.
PermissionsSettingsView::PermissionsSettingsView(PermissionsModel& model, AppState& state, RunLoop& runLoop,
                                                 Shell& shell)
    : model_(model), state_(state), runLoop_(runLoop), shell_(shell) {
    observe(model_.objectWillChange);
    observe(state_.objectWillChange);
}

void PermissionsSettingsView::onAppear() {
    // The callbacks capture the model and not the pane, so they touch none of the pane's members.
    PermissionsModel* model = &model_;
    refreshTimer_ = runLoop_.every(kRefreshIntervalSeconds, [model] { model->refresh(); });
    // Coming back from the system's settings after a grant shows it at once.
    activation_ = shell_.didBecomeActive.connect([model] { model->refresh(); });
}

void PermissionsSettingsView::onDisappear() {
    // Replacing both members lets go of the running timer and the connection, so a hidden pane no
    // longer makes the model read the permissions every 2 seconds. onAppear sets them up anew.
    refreshTimer_ = Timer();
    activation_ = Connection();
}

Node PermissionsSettingsView::body() {
    // The headline and the rows are built from the same list, so they agree with each other within
    // one evaluation.
    const std::vector<PermissionItem>& items = model_.items();
    const PermissionsSummary summary = summarize(items);
    Node headline =
        HStack(11,
               {IconChip(summary.symbol, summary.tint),
                VStack(2,
                       {Text(summary.headline).font(13, Weight::medium),
                        Text(summary.detail).font(11).foreground(Color::secondary).fixedSize(false, true)},
                       HAlign::leading),
                Spacer()},
               VAlign::center);
    headline.padding(EdgeInsets{9, 0, 9, 0});

    std::vector<Node> rows;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The rows share one name and are told apart by the id set next. Taking it from the item
        // and not from the index keeps a row's open popover with its permission when the list
        // changes order. The last argument is false for the final row only: of three items, 0 and
        // 1 get a divider and 2 does not.
        Node row = Embed<PermissionRow>("row", items[i], i + 1 < items.size());
        row.id(items[i].id);
        rows.push_back(std::move(row));
    }
    return VStack(
        20,
        {SettingsCard(std::nullopt, std::nullopt, {std::move(headline)}),
         SettingsCard("What Quietcurtain asks for",
                      desktopText("macOS grants each of these separately, and Quietcurtain keeps working "
                                  "without any of them \u2014 only the feature named in each row stops."),
                      std::move(rows)),
         neverAsked()},
        HAlign::leading);
}

} // namespace qc
