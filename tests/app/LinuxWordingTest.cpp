/*
 * Renders the popover, the settings, the bug report and the alerts on a simulated desktop, gathers
 * the strings they show, and checks which phrases appear and which do not. EveryText sets the
 * simulated platform up in its constructor, and its read() then walks the views twice, before and
 * after the calendar service has answered, adding to one list of texts. The tests differ in the
 * facts they hand to LinuxWording, or hand over no wording at all, and search that list for parts
 * of sentences. Two tests go without EveryText: one keeps a settings window open while the
 * desktop's answer changes, the other asks the wording directly.
 */
#include "app/desktop/LinuxWording.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/HotKeyManager.h"
#include "core/Services.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "permissions/PermissionsModel.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PauseAutoArmRow.h"
#include "popover/PermissionWarningCard.h"
#include "popover/PopoverView.h"
#include "protections/NotificationShield.h"
#include "report/BugReportView.h"
#include "settings/HotkeySettingsView.h"
#include "settings/IgnoredAppsSettingsView.h"
#include "settings/SettingsTab.h"
#include "settings/SettingsView.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

// The simulated desktop reports this combination as held by another program. The same constant is
// used to register and to record a shortcut, so both run into the refusal.
const KeyCombination kTaken{35, 768};

// Every string a view tree gives the user to read: texts and titles, tool tips, accessible names.
void collect(const Node& node, std::vector<std::string>& out) {
    // A node without a tool tip or an accessible name leaves that string empty, and it is skipped.
    for (const std::string* text : {&node.text, &node.props.help, &node.props.accessibilityLabel})
        if (!text->empty()) out.push_back(*text);
    // A parent's strings come before its children's. The tests search the whole list, so they do
    // not depend on the order.
    for (const Node& child : node.children)
        collect(child, out);
}

// The program on the simulated desktop in every state whose texts name the desktop: calendar service
// down and its answer a refusal, a hot key another program holds, the paste guard refused, the
// do-not-disturb found or not; with the words given (none: the texts as written) and, with them, the
// settings pages a Linux desktop lacks.
class EveryText {
public:
    // The outcomes of the hold that the missed-notifications card shows, every one unless told.
    using Outcomes = std::vector<std::optional<FocusOutcome>>;
    // The last entry is a summary with no outcome at all. Four outcomes and two lengths of share
    // make eight readings of the card in each call of popover().
    static Outcomes everyOutcome() {
        return {FocusOutcome::confirmed(), FocusOutcome::unverified(),
                FocusOutcome::failed("The action failed."), std::nullopt};
    }

    // The wording is kept as a plain pointer, so the caller's object must outlive this one; the
    // tests declare it first. A null pointer leaves the simulated platform's own texts in place.
    EveryText(const Wording* words, bool doNotDisturbFound, Outcomes outcomes = everyOutcome())
        : outcomes_(std::move(outcomes)) {
        // All of the set-up comes before registerServices() at the end, so a service that looks at
        // the platform while it is registered finds the desktop already in its final state.
        sim.environment.words = words;
        // Key names and missing settings panes change together with the words. Without words they
        // keep their defaults, which the test of the texts as written relies on.
        if (words) {
            sim.environment.keys = KeyNames::words;
            sim.systemSettings.missing = {SettingsPane::accessibility, SettingsPane::calendars,
                                          SettingsPane::focus};
        }
        // The tool lists the built-in actions where it found a do-not-disturb, and the "On" one fails.
        sim.processes.install(NotificationShield::toolPath,
                              [doNotDisturbFound](const std::vector<std::string>& a) {
                                  SimProcesses::Outcome outcome;
                                  // The two action names go out one to a line. Where no
                                  // do-not-disturb was found the output stays empty, which is how
                                  // the tool says it has neither action.
                                  if (a.size() == 1 && a[0] == "list" && doNotDisturbFound)
                                      outcome.output = std::string(NotificationShield::onShortcutName) +
                                                       "\n" + NotificationShield::offShortcutName + "\n";
                                  // The exit status is 1 whichever action is named, so a hold
                                  // started by the program or by the settings page's test ends as
                                  // a failure.
                                  if (a.size() == 2 && a[0] == "run") outcome.exitStatus = 1;
                                  return outcome;
                              });
        // Access is still undecided at the start and the request will be refused with an error.
        // The refusal is delivered when settings() calls answerAccessRequests(), so the first
        // popover is read before it.
        sim.eventStore.status = CalendarAuthorization::notDetermined;
        sim.eventStore.accessScript = SimEventStore::AccessScript::refuseWithError;
        sim.eventStore.refusalDescription = "The calendar service is not running.";
        sim.hotKeys.takenByOthers = {kTaken};
        Composition::registerServices(services);
    }

    // Meant to be called once for each object: the texts pile up in one member, and the first pass
    // depends on the calendar request still being open.
    std::vector<std::string> read() {
        AppState& state = AppState::shared();
        for (const auto& setting :
             {Settings::calendarAutoArm, Settings::blockSensitivePaste, Settings::enableDoNotDisturb,
              Settings::blockNotificationsWhileSharing, Settings::hideWidgets})
            state.set(setting, true);
        // Set by hand rather than reached through the guard, so that the first pass reads the
        // refused state; the second pass reads the idle one.
        state.pasteGuardState = AppState::PasteGuardState::failed;
        (void)HotKeyManager::shared().registerHotKey(HotKeyManager::Shortcut::togglePrivacy, kTaken, [] {});
        // Lets the work set off by the new settings and the refused hot key finish before the
        // first view is built.
        settle();
        popover(state);
        settings();
        // The calendar service's refusal, answered meanwhile; the do-not-disturb's test, which runs
        // while Privacy Mode is off; the warning card for one permission alone.
        state.pasteGuardState = AppState::PasteGuardState::idle;
        // popover() leaves Privacy Mode on, so it has to be switched off here or the second visit
        // to the settings could not run the do-not-disturb's test.
        state.isPrivacyActive = false;
        settle();
        settings();
        // Read again because the cards now have the calendar's refusal and an idle paste guard to
        // word, where the first reading had neither.
        popover(state);
        report();
        alerts(state);
        for (const PermissionItem& item : PermissionsModel::shared().items()) {
            // The popover's warning, were this the one permission missing.
            if (item.state.blocks()) seen.push_back(PermissionWarningCard::detail({item}));
            // The braced list holds copies, so the strings made on the spot by value_or() live as
            // long as the loop. A missing hint or fix adds an empty string, which matches no
            // phrase.
            for (const std::string& text : {item.reason, item.consequence, item.state.text(),
                                            item.regrantHint.value_or(""), item.fix ? item.fix->label : ""})
                seen.push_back(text);
        }
        return seen;
    }

    // The platform must stay declared before the services, which are built from it: members are
    // constructed in this order and destroyed in the reverse one.
    SimPlatform sim;
    Services services{sim.platform()};

private:
    // Views catch up with a changed state when the run loop runs, so this comes between a change
    // and the take() that reads its result.
    void settle() { sim.runLoop.runUntilIdle(); }
    void take(SimHost& host) { collect(host.tree(), seen); }

    // Every card, under each outcome of the do-not-disturb and a share both long and short.
    void popover(AppState& state) {
        {
            // Off, its status line offers the switch (and the hot key where there is one).
            state.isPrivacyActive = false;
            // The inner block ends this view and its host before the state changes and the next
            // popover is shown on the same run loop.
            PopoverView off(state);
            SimHost host(sim.runLoop);
            host.show(off);
            settle();
            take(host);
        }
        // The times below are offsets from this one reading of the simulated clock. The meeting,
        // 4500 seconds ahead, falls 900 seconds after the one-hour pause is over, while the call's
        // end and the peek lie a few seconds ahead.
        const Date now = sim.runLoop.now();
        state.isPrivacyActive = true;
        state.pauseAutoArm(3600);
        state.nextMeeting = UpcomingMeeting{"Planning", now + 4500, "Zoom"};
        state.isMeetingActive = true;
        state.activeMeetingApp = std::string("Zoom");
        state.callEndingAt = now + 7;
        state.peekWindowIDs = {1};
        state.peekUntil = now + 6;
        // One view stays open for all the summaries below, so each reading also depends on the
        // popover following a change of state.
        PopoverView view(state);
        SimHost host(sim.runLoop);
        host.show(view);
        for (const std::optional<FocusOutcome>& outcome : outcomes_) {
            // One share on each side of a minute, since the card words them differently: 20
            // seconds is told as under a minute, 600 seconds as a number of minutes.
            for (const double seconds : {20.0, 600.0}) {
                state.suppressionSummary = SuppressionSummary{now - seconds, now, {"Slack"}, outcome};
                settle();
                take(host);
            }
        }
    }

    void settings() {
        SettingsView view;
        SimHost host(sim.runLoop);
        host.show(view);
        settle();
        for (const SettingsTab tab : SettingsTabs::allCases) {
            // A failed assertion leaves this method but not read(), which goes on with fewer
            // texts; phrases missing later may then come from a tab that could not be opened.
            ASSERT_TRUE(host.inspector().tap(Query::text(SettingsTabs::title(tab))));
            settle();
            take(host);
            // The tap is a condition and not an assertion: where the button is not shown, the step
            // is left out without failing the test.
            if (tab == SettingsTab::general && host.inspector().tap(Query::text("Test"))) {
                // The simulated clock has to move for the test's result to be read here; elsewhere
                // settling is enough.
                sim.runLoop.advance(30);
                take(host);
            }
            if (tab == SettingsTab::calendar && host.inspector().tap(Query::text("Grant Access"))) {
                // The refusal scripted in the constructor is handed over here, so the page is read
                // once before the answer and once after it.
                sim.eventStore.answerAccessRequests();
                settle();
                take(host);
            }
        }
        // A recorded shortcut another program holds, with no shortcut bound before and with one.
        HotkeySettingsView hotkeys;
        // The recorded combination is refused in both rounds. The second round first binds a
        // different one, so that the message can speak of a shortcut that was there before.
        for (const bool previous : {false, true}) {
            if (previous)
                (void)HotKeyManager::shared().registerHotKey(HotKeyManager::Shortcut::togglePrivacy,
                                                             {14, 768}, [] {});
            // The message is returned and not drawn in a view, so it is added by hand; no message
            // becomes an empty string.
            seen.push_back(hotkeys
                               .applyToggle(static_cast<int>(kTaken.keyCode),
                                            static_cast<int>(kTaken.modifiers), "\u2318\u21E7P")
                               .value_or(""));
        }
    }

    // The form is read as it opens and again with diagnostics switched, since what that switch
    // brings in is text to check as well.
    void report() {
        BugReportView view(sim.platform(), [] {});
        SimHost host(sim.runLoop);
        host.show(view);
        settle();
        take(host);
        ASSERT_TRUE(host.inspector().toggle(Query::text("Include diagnostics")));
        settle();
        take(host);
    }

    void alerts(AppState& state) {
        // A stored value under this key could keep the pause warning from being shown, and its
        // texts would then go unread.
        sim.defaults.remove(PauseAutoArmRow::suppressWarningKey);
        PauseAutoArmRow row(sim.runLoop, state, {sim.alerts, sim.defaults, sim.environment});
        row.confirmPause("1 Hour", 3600);
        (void)IgnoredAppsSettingsView::confirmIgnore(sim.alerts, CustomMeetingApp{"zoom", "Zoom"});
        // The list of shown alerts belongs to the simulated platform, so it also holds any that
        // earlier steps of read() raised.
        for (const Alert& alert : sim.alerts.shown) {
            seen.push_back(alert.messageText);
            seen.push_back(alert.informativeText);
            for (const AlertButton& button : alert.buttons)
                seen.push_back(button.title);
        }
    }

    Outcomes outcomes_;
    // Not cleared between passes: a wanted phrase may come from any state, and an unwanted one
    // fails the test whichever state showed it.
    std::vector<std::string> seen;
};

// Finds a part inside a text, minding capitals. The part must not be empty, because an empty one
// is found in every text.
bool anyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// The words of the other platform, its menus and its keys, that no text may hold on Linux.
const std::vector<std::string> kOtherPlatform{
    "macOS",       "Mac ", "System Settings",     "\u2318", "\u2325",  "\u21E7", "\u2303", "CoreAudio",
    "CoreMediaIO", "TCC",  "Applications folder", "Finder", "menu bar"};

TEST(LinuxWordingTest, NoViewSpeaksOfTheOtherPlatformOnAnyLinuxDesktop) {
    struct Case {
        const char* name;
        bool x11;
        std::optional<std::string> doNotDisturb;
        // The X11 cases leave this out and get true. The Wayland cases set it both ways, which
        // keeps the cover apart from the kind of session.
        bool covers = true;
    };
    for (const Case& c : {Case{"X11 with dunst", true, "dunst"}, Case{"X11 with no do-not-disturb", true, {}},
                          Case{"Wayland with GNOME", false, "GNOME", false},
                          Case{"Wayland with layer shell and mako", false, "mako", true}}) {
        SCOPED_TRACE(c.name);
        // The do-not-disturb is passed as a function that reads the case by reference, so the case
        // must live as long as the wording does.
        LinuxWording words(
            {c.x11, [&c] { return c.doNotDisturb; }, "/home/u/.config/quietcurtain/shortcuts", c.covers});
        EveryText program(&words, c.doNotDisturb.has_value());
        const std::vector<std::string> seen = program.read();
        // The trailing space in the entry "Mac " is part of the search, so a longer word that
        // merely begins with those letters does not match.
        for (const std::string& word : kOtherPlatform) {
            for (const std::string& text : seen)
                EXPECT_EQ(text.find(word), std::string::npos) << "\u201C" << word << "\u201D in: " << text;
        }
        if (c.doNotDisturb) {
            EXPECT_TRUE(
                anyContains(seen, *c.doNotDisturb + "'s own do-not-disturb \u2014 nothing needs creating"));
        } else {
            EXPECT_TRUE(
                anyContains(seen, "put two programs of your own named \u201CQuietcurtain DND On\u201D"));
            EXPECT_TRUE(anyContains(seen, "/home/u/.config/quietcurtain/shortcuts"));
        }
        // The same refused registration is worded two ways: on X11 another program holds the keys,
        // on Wayland the desktop offers no global hot keys at all.
        EXPECT_TRUE(anyContains(seen, c.x11 ? "Another program already holds that shortcut on this display"
                                            : "This desktop gives programs no global hot keys"));
        // No view promises a key where none can be held, nor a cover where none is shown.
        EXPECT_EQ(anyContains(seen, "Press this shortcut anywhere"), c.x11);
        EXPECT_EQ(anyContains(seen, "no shortcut turns Privacy Mode on or off here"), !c.x11);
        // Comparing with the flag tests both directions: each row must appear where nothing is
        // covered and must be absent where covers are drawn.
        for (const char* row :
             {"Hide Desktop Icons (not on this desktop)", "Hide Desktop Widgets (not on this desktop)",
              "Studio Backdrop (not on this desktop)",
              "Cover Wallpaper with Studio Backdrop (not on this desktop)",
              "the desktop icons and the wallpaper are not covered here", "Not drawn on this desktop",
              "the studio backdrop are never shown here"})
            EXPECT_EQ(anyContains(seen, row), !c.covers) << row;
        EXPECT_EQ(anyContains(seen, "Drawn over your wallpaper"), c.covers);
        EXPECT_EQ(anyContains(seen, "Toggle or press "), c.x11);
        EXPECT_EQ(anyContains(seen, "Toggle to protect your screen."), !c.x11);
        // The calendar service's own answer, then what to do, kept inside the words around them.
        EXPECT_TRUE(anyContains(
            seen,
            "The calendar service is not running. Allow Access asks it again; once it answers, Calendar "
            "Auto-Arm starts by itself."));
    }
}

// Counts matches that do not overlap, moving on by the length of the part: "aa" is found twice in
// "aaaa". The part must not be empty, or the search would stay at the same place for ever.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Each desktop in each state its texts depend on: what must be said there, and what would be false.
TEST(LinuxWordingTest, EveryTextIsTrueInTheStateOfTheDesktopItIsShownOn) {
    const std::string folder = "/home/u/.config/quietcurtain/shortcuts";
    // Begins in lower case, as a phrase to be joined to others. The case below expects it after a
    // colon as "Other users may write", so the capital comes from the wording.
    const std::string refusal = "other users may write to the actions folder " + folder +
                                ", so its actions do not run; make it yours alone (chmod 700 '" + folder +
                                "')";
    struct Case {
        const char* name;
        bool x11;
        std::optional<std::string> doNotDisturb;
        // This and the mako file are answers the wording asks for through functions; an empty one
        // means that the folder is not refused, or that mako's configuration needs no change.
        std::optional<std::string> refused;
        std::optional<std::string> makoFile;
        // Narrowed where a case forbids words that another outcome calls for: after a failed hold
        // nothing may say "showed what it held", which the dunst case with every outcome does
        // show.
        EveryText::Outcomes outcomes;
        // Each of these parts must be in at least one text of the run, while a part under
        // neverSaid must be in none.
        std::vector<std::string> said;
        std::vector<std::string> neverSaid;
    };
    const std::vector<Case> cases{
        {"X11 with dunst",
         true,
         "dunst",
         {},
         {},
         EveryText::everyOutcome(),
         {"dunst's own do-not-disturb \u2014 nothing needs creating",
          "Nothing needs naming: dunst's do-not-disturb", "Nothing to grant",
          "dunst showed what it held as soon as it let notifications through again.",
          "dunst keeps what it held and shows it as soon as the call ends."},
         {"No do-not-disturb found", "named exactly as above", "notification list"}},
        {"X11 with no do-not-disturb",
         true,
         {},
         {},
         {},
         EveryText::everyOutcome(),
         {"put two programs of your own named", "Both programs must be named exactly as above",
          "no do-not-disturb found on this desktop \u2014 tap to fix"},
         {"nothing needs creating", "Nothing needs naming"}},
        {"X11 with dunst and an actions folder other users may write to",
         true,
         "dunst",
         refusal,
         {},
         EveryText::everyOutcome(),
         {"No notification is held: Other users may write to the actions folder " + folder,
          "chmod 700 '" + folder, "not even its switch for dunst's own do-not-disturb",
          "Your actions folder is refused", "your actions folder is refused \u2014 tap to see why"},
         {"No do-not-disturb found", "nothing needs creating", "Nothing needs naming",
          "named exactly as above"}},
        {"X11 with dunst after a hold that failed",
         true,
         "dunst",
         {},
         {},
         {FocusOutcome::failed("The action failed.")},
         {"Nothing was held. \u201Cdunstctl history-pop\u201D"},
         {"showed what it held", "Anything it held"}},
        {"Wayland with mako and no do-not-disturb mode in its configuration",
         false,
         "mako",
         {},
         "/home/u/.config/mako/config",
         EveryText::everyOutcome(),
         {"which your mako configuration (/home/u/.config/mako/config) does not define",
          "\u201C[mode=do-not-disturb]\u201D and \u201Cinvisible=1\u201D", "makoctl reload", "Not available"},
         {"nothing needs creating", "Nothing needs naming", "Nothing to grant", "only window titles"}},
        {"Wayland with mako holding in its mode",
         false,
         "mako",
         {},
         {},
         EveryText::everyOutcome(),
         {"mako's own do-not-disturb \u2014 nothing needs creating"},
         {"[mode=do-not-disturb]"}},
        {"Wayland with GNOME",
         false,
         "GNOME",
         {},
         {},
         EveryText::everyOutcome(),
         {"Anything it held is waiting in the notification list."},
         {"showed what it held"}},
    };
    // False on every Linux desktop in the states every case shares: Calendar Auto-Arm on and the
    // calendar service down since launch; the paste guard wanted.
    const std::vector<std::string> neverOnLinux{"Not asked yet",
                                                "quit and reopen",
                                                "Calendar access needed",
                                                "The calendar service: ",
                                                "Turn Calendar Auto-Arm on to start scanning.",
                                                "FaceTime",
                                                "when you share your screen",
                                                "a screen share will not arm",
                                                "Full Disk Access",
                                                "reads neither",
                                                "Notification Center",
                                                "by your Focus"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Covers are on in every case here, on Wayland too, because these cases are about the
        // do-not-disturb. The last argument is left empty, as nothing changes while the views are
        // open.
        LinuxWording words({c.x11,
                            [&c] { return c.doNotDisturb; },
                            folder,
                            true,
                            [&c] { return c.refused; },
                            [&c] { return c.makoFile; },
                            {}});
        // A refused folder makes the tool list no actions even though dunst runs, so that case
        // passes false here while the wording still knows dunst by name.
        EveryText program(&words, c.doNotDisturb && !c.refused, c.outcomes);
        const std::vector<std::string> seen = program.read();
        for (const std::string& part : c.said)
            EXPECT_TRUE(anyContains(seen, part)) << "never said: " << part;
        for (const std::vector<std::string>* never : {&c.neverSaid, &neverOnLinux}) {
            for (const std::string& part : *never) {
                for (const std::string& text : seen)
                    EXPECT_EQ(text.find(part), std::string::npos)
                        << "\u201C" << part << "\u201D in: " << text;
            }
        }
        // The first check compares the whole text, so a title "Accessibility" fails but a sentence
        // containing the word does not.
        for (const std::string& text : seen) {
            // A permission this desktop does not have is named nowhere; the calendar service once a text.
            EXPECT_NE(text, "Accessibility");
            // The first letter is left off so that "Calendar service" and "calendar service" both
            // count. Two in one text would mean that a phrase naming the service was put inside
            // another that names it too.
            EXPECT_LE(occurrences(text, "alendar service"), 1U) << text;
        }
        EXPECT_TRUE(anyContains(seen, "Calendar service not answering"));
        EXPECT_TRUE(anyContains(seen, "Not answering"));
        EXPECT_TRUE(
            anyContains(seen, "Calendar Auto-Arm is on and checks as soon as the calendar service answers."));
    }
}

// A text that names the desktop's do-not-disturb changes in the open window when the desktop's answer
// changes, with nothing else changed.
TEST(LinuxWordingTest, AnOpenPaneSaysTheNewWordsWhenTheDesktopChanges) {
    // This and the callback are declared before the wording because its functions hold references
    // to them.
    std::optional<std::string> doNotDisturb = "dunst";
    std::function<void()> changed;
    // The last argument is called while the wording is built and receives the function that
    // announces a change. The test keeps that function and later calls it as the desktop would.
    LinuxWording words({true,
                        [&] { return doNotDisturb; },
                        "/f",
                        true,
                        {},
                        {},
                        [&](std::function<void()> tell) { changed = std::move(tell); }});
    // Calling an empty std::function throws, so the test stops here if the wording did not
    // register for changes.
    ASSERT_TRUE(changed);
    SimPlatform sim;
    sim.environment.words = &words;
    Services services{sim.platform()};
    Composition::registerServices(services);
    SettingsView view;
    SimHost host(sim.runLoop);
    host.show(view);
    ASSERT_TRUE(host.inspector().tap(Query::text(SettingsTabs::title(SettingsTab::general))));
    sim.runLoop.runUntilIdle();
    // Walks the tree afresh on each call, so the answer is about what the window shows now and not
    // about texts gathered earlier.
    const auto says = [&](const std::string& part) {
        std::vector<std::string> seen;
        collect(host.tree(), seen);
        return anyContains(seen, part);
    };
    EXPECT_TRUE(says("Quietcurtain switches dunst's own do-not-disturb"));
    // Taken after the first check, so a higher count later shows that the change itself made the
    // open view build its texts again.
    const std::size_t evaluations = host.evaluationCount();
    // The answer changes before the announcement, because the views ask for it again once they are
    // told.
    doNotDisturb.reset();
    changed();
    sim.runLoop.runUntilIdle();
    EXPECT_GT(host.evaluationCount(), evaluations);
    EXPECT_FALSE(says("dunst's"));
    EXPECT_TRUE(says("No do-not-disturb that Quietcurtain can switch runs on this desktop"));
}

TEST(LinuxWordingTest, TheSimulatedDesktopKeepsTheTextsAsWritten) {
    // With no wording the other platform's phrases must come through unchanged. This also shows
    // that the walk reaches the views whose phrases the Linux tests look for in vain.
    EveryText program(nullptr, true);
    const std::vector<std::string> seen = program.read();
    for (const char* written :
         {"What macOS must allow, and what happens if it doesn't",
          "Hide Mac Widgets",
          "macOS hasn't allowed it yet \u2014 tap to fix",
          "Access is turned off in System Settings.",
          "Open System Settings",
          "Show privacy badge in menu bar",
          "Startup, menu bar and sound behavior",
          "Press \u2318\u21E74 while the problem is on screen",
          "Adds your Mac model",
          "macOS only lets apps toggle Focus through Shortcuts.",
          "macOS refused: The calendar service is not running.",
          "macOS or another app already uses that shortcut",
          "Kept on this Mac only",
          "Open Notification Center (click the date & time in the menu bar) to review them.",
          "It asks CoreAudio which processes are running input",
          "macOS lights one indicator for both",
          "Toggle or press ",
          "Press this shortcut anywhere to turn Privacy Mode on or off.",
          "Studio Backdrop",
          "Drawn over your wallpaper \u2014 your own picture is never changed"}) {
        EXPECT_TRUE(anyContains(seen, written)) << written;
    }
}

TEST(LinuxWordingTest, ATextIsMatchedWholeByItsBeginningOrInsideAndOtherwiseShownAsWritten) {
    std::optional<std::string> doNotDisturb;
    const LinuxWording words({true, [&] { return doNotDisturb; }, "/f"});
    EXPECT_EQ(words.text("Launch at login", {}), "Launch at login");
    // Only the phrase inside the sentence is replaced; the words before and after it stay as they
    // were.
    EXPECT_EQ(words.text("Hidden anyway while Hide Mac Widgets is on", {}),
              "Hidden anyway while Hide Desktop Widgets is on");
    // The second argument is the detail of the case. Here the reason takes the place of the advice
    // about the folder.
    EXPECT_EQ(words.text("Couldn't enable this. Move Quietcurtain to your Applications folder and try again.",
                         "the autostart folder is read-only"),
              "Couldn't enable this: the autostart folder is read-only");
    // Here the detail names the permission, which picks the sentence about the calendar service
    // for a text that several permissions can share.
    EXPECT_EQ(words.text("macOS hasn't allowed it yet \u2014 tap to fix", "calendar"),
              "the calendar service is not answering \u2014 tap to fix");
    // The do-not-disturb is asked each time: a notification server that starts later is named.
    EXPECT_EQ(words.text("Shortcuts detected \u2014 Do Not Disturb is wired up.", {}),
              "Your own actions found \u2014 Do Not Disturb is wired up.");
    // The wording object stays the same; its function reads this variable by reference, so the
    // identical text now gets a different answer.
    doNotDisturb = "mako";
    EXPECT_EQ(words.text("Shortcuts detected \u2014 Do Not Disturb is wired up.", {}),
              "mako's do-not-disturb found \u2014 nothing needs creating.");
}

} // namespace
} // namespace qc
