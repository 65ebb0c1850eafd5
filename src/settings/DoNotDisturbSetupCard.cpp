/*
 * Draws the settings card that says whether the two Focus Shortcuts were found and lets the user
 * test them. Appearing, returning to the application and pressing the main button all lead to
 * check(), whose answer comes back through a callback into configured_ and checking_; runTest()
 * fills testing_ and testResult_ the same way. body() turns those fields into text and buttons,
 * and offers the test only once the Shortcuts are found outside the sandbox.
 */
#include "settings/DoNotDisturbSetupCard.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/Environment.h"
#include "popover/IconChip.h"
#include "protections/NotificationShield.h"
#include "protections/ShortcutsAppLauncher.h"
#include "settings/SettingsBlocks.h"

namespace qc {

namespace {

const std::string kOn = NotificationShield::onShortcutName;
const std::string kOff = NotificationShield::offShortcutName;

std::string footer() {
    return "macOS only lets apps toggle Focus through Shortcuts. Create two Shortcuts named \u201C" + kOn +
           "\u201D and \u201C" + kOff +
           "\u201D that turn a Focus on and off \u2014 Quietcurtain runs them automatically, and only ever "
           "runs "
           "\u201COff\u201D after it ran \u201COn\u201D. macOS gives apps no way to see which Focus was on "
           "before, so a Focus you had on yourself ends with the session; a Focus that lets some people or "
           "apps "
           "through lets their banners through too.";
}

// The first failure wins: with both flags false only the On Shortcut is named. With true and false
// a Focus may have been left on, so that text warns of it. Success claims only that both ran and
// leaves the user to judge whether a Focus really came on.
std::string testResultText(bool turnedOn, bool turnedOff) {
    if (!turnedOn)
        return "\u201C" + kOn +
               "\u201D did not run cleanly \u2014 open it in Shortcuts and check it sets a Focus on.";
    if (!turnedOff)
        return "\u201C" + kOff +
               "\u201D did not run cleanly, so the Focus may still be on \u2014 check it in Shortcuts.";
    return "Both Shortcuts ran. If a Focus came on for a moment and went off again, Do Not Disturb is set "
           "up.";
}

Node note(const std::string& text) {
    return Text(text).font(11).foreground(Color::secondary).fixedSize(false, true).padding(Edges::bottom, 8);
}

} // namespace

DoNotDisturbSetupCard::DoNotDisturbSetupCard()
    : DoNotDisturbSetupCard(AppState::shared(), Services::current()) {}

// Shell and workspace are kept as references, so the Services must outlive the card. AppState is
// observed because body() disables the test while Privacy Mode is on.
DoNotDisturbSetupCard::DoNotDisturbSetupCard(AppState& state, Services& services)
    : state_(state), services_(services), shell_(services.platform().shell),
      workspace_(services.platform().workspace) {
    observe(state_.objectWillChange);
}

void DoNotDisturbSetupCard::onAppear() {
    check();
    // The user may come back from the Shortcuts application with the Shortcuts made.
    activation_ = shell_.didBecomeActive.connect([this] { check(); });
}

// Ends only the listening begun in onAppear(); a check already under way is not cancelled and can
// still write its answer.
void DoNotDisturbSetupCard::onDisappear() {
    activation_ = Connection();
}

// configured_ keeps its last answer during a new check, so a verified card keeps its Test button
// until an answer says otherwise.
bool DoNotDisturbSetupCard::verified() const {
    return configured_ && !AppState::isSandboxed();
}

void DoNotDisturbSetupCard::check() {
    // What the texts say of the desktop's do-not-disturb is asked again with the actions.
    services_.platform().environment.wording().askAgain();
    setState(checking_, true);
    // Checks can overlap, since each activation starts one without waiting. With checks 1 and 2
    // both out, latestCheck_ is 2, so answer 1 is dropped and checking_ stays true until answer 2
    // arrives.
    const std::uint64_t number = ++latestCheck_;
    NotificationShield::isConfigured(services_, [weak = std::weak_ptr(self_), number](bool found) {
        auto self = weak.lock();
        if (!self) return;
        DoNotDisturbSetupCard& card = **self;
        // An earlier check that ends late must not undo what a later one found.
        if (number != card.latestCheck_) return;
        // Written before setState() so that the update it asks for shows the answer together with
        // the end of the check.
        card.configured_ = found;
        card.setState(card.checking_, false);
    });
}

// Clears the previous result before starting, so an old verdict is not shown beside a running
// test. The disabled Test button, not this method, keeps a second run from starting.
void DoNotDisturbSetupCard::runTest() {
    testing_ = true;
    setState(testResult_, std::optional<std::string>());
    NotificationShield::testShortcuts(
        services_, [weak = std::weak_ptr(self_)](bool turnedOn, bool turnedOff) {
            auto self = weak.lock();
            if (!self) return;
            DoNotDisturbSetupCard& card = **self;
            card.testing_ = false;
            card.setState(card.testResult_,
                          std::optional<std::string>(desktopText(testResultText(turnedOn, turnedOff))));
        });
}

Node DoNotDisturbSetupCard::body() {
    const bool sandboxed = AppState::isSandboxed();
    const bool isVerified = verified();
    std::string status =
        sandboxed     ? "Requires both correctly configured Shortcuts. Quietcurtain cannot verify their "
                        "result in this edition."
        : checking_   ? "Checking for your Shortcuts\u2026"
        : configured_ ? "Shortcuts detected \u2014 Do Not Disturb is wired up."
                      : "Shortcuts not found yet.";
    const bool green = configured_ && !checking_ && !sandboxed;
    Node detail = Text(desktopText(status))
                      .font(11)
                      .foreground(green ? Color::green : Color::secondary)
                      .fixedSize(false, true);

    Workspace* workspace = &workspace_;
    // isVerified is captured by value, so a click does what the drawn label says even if the
    // answer has changed since.
    Node main = Button(isVerified ? "Re-check" : "Open Shortcuts", [this, workspace, isVerified] {
                    if (!isVerified) ShortcutsAppLauncher::open(*workspace);
                    check();
                }).disabled(checking_ && !sandboxed);
    std::vector<Node> controls{std::move(main)};
    if (isVerified) {
        // The test finishes by turning the Focus off, so it is held back while Privacy Mode is on.
        const bool active = state_.isPrivacyActive();
        controls.push_back(Button(testing_ ? "Testing\u2026" : "Test", [this] { runTest(); })
                               .disabled(testing_ || active)
                               .help(active ? "Available while Privacy Mode is off"
                                            : "Runs both Shortcuts once: Focus turns on, then off again"));
    }
    Node row = SettingsRow(isVerified ? IconChip("checkmark.seal.fill", Color::green)
                                      : IconChip("moon.fill", Color::indigo),
                           "Focus control", std::move(detail), std::move(controls));

    Node sandboxNote = When(sandboxed, [] {
        return note("Focus features are opt-in. Before enabling Do Not Disturb or Notification Blocker, "
                    "create \u201C" +
                    kOn + "\u201D to turn a Focus on and \u201C" + kOff +
                    "\u201D to turn it off. Running them opens the Shortcuts app.");
    });
    Node result = When(testResult_.has_value(), [&] { return note(*testResult_); });
    return SettingsCard("Do Not Disturb", desktopText(footer()),
                        {std::move(row), std::move(sandboxNote), std::move(result)});
}

} // namespace qc
