#include "app/desktop/LinuxWording.h"

#include "detection/CalendarAutoArm.h"
#include "detection/CalendarStatus.h"
#include "protections/NotificationShield.h"

#include <utility>

namespace qc {

namespace {

const std::string kOn = NotificationShield::onShortcutName;
const std::string kOff = NotificationShield::offShortcutName;

std::string quoted(const std::string& text) {
    return "\u201C" + text + "\u201D";
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

constexpr const char* kSwitchable = "it switches the do-not-disturb of GNOME, Xfce, dunst and mako";

} // namespace

LinuxWording::LinuxWording(Desktop desktop) : desktop_(std::move(desktop)) {
    addPermissions();
    addDoNotDisturb();
    addCalendar();
    addCovers();
    addHotKeys();
    addOthers();
}

std::optional<std::string> LinuxWording::doNotDisturb() const {
    if (!desktop_.doNotDisturb) return std::nullopt;
    return desktop_.doNotDisturb();
}

void LinuxWording::add(std::string written, std::string said, Match match) {
    add(
        std::move(written), [said = std::move(said)](std::string_view) { return said; }, match);
}

void LinuxWording::add(std::string written, std::function<std::string(std::string_view)> said, Match match) {
    entries_.push_back({std::move(written), match, std::move(said)});
}

std::string LinuxWording::text(std::string_view written, std::string_view detail) const {
    for (const Entry& entry : entries_) {
        if (entry.match == Match::whole && written == entry.written) return entry.said(detail);
        if (entry.match == Match::beginning && written.starts_with(entry.written)) return entry.said(detail);
    }
    std::string out(written);
    for (const Entry& entry : entries_) {
        if (entry.match == Match::inside) replaceAll(out, entry.written, entry.said(detail));
    }
    return out;
}

std::string LinuxWording::sentence(std::string_view phrases) const {
    // The status line's phrases all begin with an ASCII letter or a digit.
    std::string line(phrases);
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line;
}

void LinuxWording::addPermissions() {
    const bool x11 = desktop_.keyGrabs;
    add("What macOS must allow, and what happens if it doesn't",
        "What this desktop must provide, and what happens if it doesn't");
    add("A feature you turned on is waiting on a macOS permission",
        "A feature you turned on is missing something it needs on this desktop");
    add("macOS hasn't allowed it yet \u2014 tap to fix", [x11](std::string_view permission) -> std::string {
        if (permission == "accessibility")
            return x11 ? "another program holds the paste keys \u2014 tap to see why"
                       : "this desktop lets no program hold the paste keys \u2014 tap to see why";
        if (permission == "calendar") return "the calendar service is not answering \u2014 tap to fix";
        if (permission == "dnd") return "no do-not-disturb found on this desktop \u2014 tap to fix";
        if (permission == "loginitems") return "the autostart entry is not in place \u2014 tap to fix";
        return "this desktop does not provide it yet \u2014 tap to fix";
    });
    add("macOS grants each of these separately, and Quietcurtain keeps working without any of them \u2014 "
        "only "
        "the feature named in each row stops.",
        std::string("Each of these comes from a different part of this desktop, and Quietcurtain keeps "
                    "working without any of them \u2014 only the feature named in each row stops.") +
            (desktop_.desktopCovers
                 ? ""
                 : " Nothing on this desktop keeps a window under the others (Wayland), so the desktop "
                   "cover and the studio backdrop are never shown here; every other protection runs."));
    add("It asks CoreAudio which processes are running input \u2014 a list of names, never audio. No "
        "microphone entitlement, no recording, no TCC prompt.",
        "It asks the sound server (PulseAudio or PipeWire) which programs are recording \u2014 a list of "
        "names, never audio. Nothing is recorded and nothing needs granting.");
    add("Never opened. CoreMediaIO reports whether a camera is running \u2014 a yes or no per device, never "
        "an "
        "image.",
        "Never opened. Quietcurtain looks for programs that hold a video4linux camera open \u2014 a yes or "
        "no "
        "per device, never an image.");
    add("If macOS ever prompts you for one of these on Quietcurtain's behalf, something is wrong \u2014 tell "
        "us through Report a Bug.",
        "If this desktop ever asks you for one of these on Quietcurtain's behalf, something is wrong \u2014 "
        "tell us through Report a Bug.");

    // The paste guard: X11 lets any program hold keys on its display, so there is nothing to grant; what
    // can stop it is another program holding the same keys. Wayland lets no program hold another's keys.
    add("Blocking a paste means consuming the \u2318V keystroke before it reaches the app you are sharing. "
        "macOS only lets a process do that once you have trusted it for Accessibility \u2014 there is no "
        "narrower permission for it.",
        x11 ? "Blocking a paste means consuming the \u2318V keystroke before it reaches the app you are "
              "sharing. On X11 any program may hold keys on its display, so the paste guard needs no "
              "permission here."
            : "Blocking a paste means consuming the \u2318V keystroke before it reaches the app you are "
              "sharing. Wayland lets no program hold another's keys, so the paste guard cannot run on this "
              "desktop.");
    const std::string heldElsewhere =
        x11 ? "Another program on this display holds the paste keys, so the guard cannot. Close it, then "
              "turn "
              "the Paste Guard off and on again."
            : "This desktop gives programs no global keys (Wayland), so the paste guard cannot run here.";
    add("macOS drops this grant whenever Quietcurtain is updated or re-signed, and re-ticking the switch is "
        "often not enough. If the paste guard stops working, select Quietcurtain in that list, remove it "
        "with "
        "\u201C\u2212\u201D, then add it again with \u201C+\u201D.",
        "Nothing needs granting here. If the paste guard stops working, another program on this display "
        "may hold the paste keys: close it, then turn the Paste Guard off and on again.");
    add("If Quietcurtain is already listed but switched off, remove it with \u201C\u2212\u201D and add it "
        "again \u2014 macOS keeps a stale entry after an update that the switch alone will not fix.",
        "Wayland lets no program hold another's keys: the paste guard runs in an X11 session only.");
    add("Granted, but macOS still refuses the paste guard \u2014 remove Quietcurtain from the Accessibility "
        "list with \u201C\u2212\u201D and add it again with \u201C+\u201D.",
        heldElsewhere);
    add("macOS still refuses the paste guard. This happens after an update: remove Quietcurtain from "
        "Accessibility with \u201C\u2212\u201D, then add it again with \u201C+\u201D.",
        heldElsewhere);
    add("Granted, but not working", "Not working");
    add("Ask macOS", "Check Again");

    // Hot keys are key grabs on X11, and another program's grab refuses ours; Wayland has none.
    const std::string noHotKeys =
        "This desktop gives programs no global hot keys (Wayland), so no shortcut can be registered here.";
    add("macOS or another app already uses that shortcut, so it would do nothing. Your previous shortcut "
        "still works.",
        x11 ? "Another program already holds that shortcut on this display, so it would do nothing. Your "
              "previous shortcut still works."
            : noHotKeys);
    add("macOS or another app already uses that shortcut, so it would do nothing.",
        x11 ? "Another program already holds that shortcut on this display, so it would do nothing."
            : noHotKeys);
    add("This shortcut could not be registered \u2014 macOS or another app is using it. Record a different "
        "one.",
        x11 ? "This shortcut could not be registered \u2014 another program on this display holds it. Record "
              "a different one."
            : noHotKeys);
}

void LinuxWording::addDoNotDisturb() {
    const std::string folder =
        desktop_.actionsFolder.empty() ? "~/.config/quietcurtain/shortcuts" : desktop_.actionsFolder;
    const auto found = [this](std::function<std::string(const std::string&)> desktopSays,
                              std::string noneSays) {
        return
            [this, desktopSays = std::move(desktopSays), noneSays = std::move(noneSays)](std::string_view) {
                const auto desktop = doNotDisturb();
                return desktop ? desktopSays(*desktop) : noneSays;
            };
    };
    add("macOS only lets apps toggle Focus through Shortcuts.",
        found(
            [](const std::string& desktop) {
                return "Quietcurtain switches " + desktop +
                       "'s own do-not-disturb \u2014 nothing needs creating. It only ever switches it off "
                       "after it switched it on, so a do-not-disturb you had on yourself ends with the "
                       "session.";
            },
            "No do-not-disturb that Quietcurtain can switch runs on this desktop (" +
                std::string(kSwitchable) +
                "; KDE Plasma ends one as soon as the program that asked for it leaves). To hold "
                "notifications here, put two programs of your own named " +
                quoted(kOn) + " and " + quoted(kOff) + " in " + folder +
                " \u2014 \u201COpen Shortcuts\u201D opens that folder. Quietcurtain runs them automatically, "
                "and only ever runs \u201COff\u201D after it ran \u201COn\u201D."),
        Match::beginning);
    add("macOS gives apps no direct way to turn Focus on.",
        found(
            [](const std::string& desktop) {
                return "Quietcurtain holds notifications with " + desktop +
                       "'s own do-not-disturb, switched by quietcurtain-shortcuts \u2014 nothing needs "
                       "creating.";
            },
            "No do-not-disturb that Quietcurtain can switch runs on this desktop (" +
                std::string(kSwitchable) + "), so it needs two programs of your own in " + folder +
                " \u2014 " + quoted(kOn) + " and " + quoted(kOff) +
                " \u2014 that hold notifications and let them through again."),
        Match::beginning);
    add("Shortcuts detected \u2014 Do Not Disturb is wired up.",
        found(
            [](const std::string& desktop) {
                return desktop + "'s do-not-disturb found \u2014 nothing needs "
                                 "creating.";
            },
            "Your own actions found \u2014 Do Not Disturb is wired up."));
    add("Shortcuts not found yet.",
        "No do-not-disturb found on this desktop, and no actions of your own yet.");
    add("Checking for your Shortcuts\u2026", "Checking for this desktop's do-not-disturb\u2026");
    add(quoted(kOn) + " did not run cleanly",
        quoted(kOn) + " did not run cleanly \u2014 run \u201Cquietcurtain-shortcuts run '" + kOn +
            "'\u201D in a terminal to see why.",
        Match::beginning);
    add(quoted(kOff) + " did not run cleanly",
        quoted(kOff) +
            " did not run cleanly, so notifications may still be held \u2014 run "
            "\u201Cquietcurtain-shortcuts run '" +
            kOff + "'\u201D in a terminal to see why.",
        Match::beginning);
    add("Both Shortcuts ran. If a Focus came on for a moment and went off again, Do Not Disturb is set up.",
        "Both ran: Do Not Disturb is set up.");
    add("Requires the Quietcurtain DND On / Off Shortcuts \u2014 see General",
        found(
            [](const std::string& desktop) {
                return "Uses " + desktop + "'s do-not-disturb \u2014 see General";
            },
            "Requires your own Quietcurtain DND On / Off actions \u2014 see General"));
    add("Requires the same DND Shortcuts \u2014 see General. This also requests Focus",
        found(
            [](const std::string&) { return std::string("Uses the same do-not-disturb \u2014 see General"); },
            "Requires the same DND actions \u2014 see General"));
    add("Keeps a Focus on while you share so no message previews pop up (macOS suppresses all banners "
        "together \u2014 it can't hide just one app's). Held notifications stay in Notification Center; "
        "after "
        "the call Quietcurtain shows how long they were held and which comms apps were running so you know "
        "where to look.",
        "Keeps the desktop's do-not-disturb on while you share so no message previews pop up (it holds every "
        "banner together \u2014 it can't hide just one app's). Held notifications wait where your desktop "
        "keeps them; after the call Quietcurtain shows how long they were held and which comms apps were "
        "running so you know where to look.");

    // The missed-notifications card: where the held notifications are on this desktop.
    add("Anything it did not allow through is waiting in Notification Center.",
        "Anything it held is waiting in your desktop's notification list.", Match::inside);
    add("anything that arrived is in Notification Center.",
        "anything that arrived is in your desktop's notification list.", Match::inside);
    add("Open Notification Center (click the date & time in the menu bar) to review them.",
        found(
            [](const std::string& desktop) -> std::string {
                if (desktop == "GNOME")
                    return "Open the notification list (click the clock in the top bar) to review them.";
                if (desktop == "dunst")
                    return "dunst shows them once Do Not Disturb ends; \u201Cdunstctl history-pop\u201D "
                           "brings "
                           "back any that closed.";
                if (desktop == "mako")
                    return "mako shows them once Do Not Disturb ends; \u201Cmakoctl restore\u201D brings "
                           "back "
                           "one that closed.";
                if (desktop == "Xfce")
                    return "Open the notification plugin's log in the panel to review them.";
                return "Open your desktop's notification list to review them.";
            },
            "Open your desktop's notification list to review them."));
}

void LinuxWording::addCalendar() {
    // The calendar service counts as access: it answers, or it does not.
    const std::string startIt =
        "It must run on the session bus (GNOME starts it on demand). If it was not running when Quietcurtain "
        "started, quit and reopen Quietcurtain once it runs.";
    add("Reading events from macOS Calendar.",
        "Reading events from the desktop's calendar service (Evolution Data Server).");
    add("Calendar access blocked", "Calendar service not answering");
    add("Access is turned off in System Settings. Enable Quietcurtain under Calendars.",
        "The calendar service did not answer. " + startIt);
    add("Open System Settings", "Ask Again");
    add("Using Google Calendar? Add your Google account in System Settings \u25B8 Internet Accounts (with "
        "Calendars enabled) and its events appear here automatically \u2014 no separate sign-in needed.",
        "Using Google Calendar? Add your Google account in your desktop's online accounts settings (GNOME "
        "Settings \u25B8 Online Accounts, with Calendar on) and its events appear here automatically \u2014 "
        "no "
        "separate sign-in needed.");
    add(std::string(kCalendarNoAccessStatus),
        "No calendar access \u2014 the calendar service is not answering, so Quietcurtain cannot see any "
        "events.");
    add("Calendar access is most likely stale. Turn Quietcurtain off and back on under System Settings "
        "\u25B8 Privacy & Security \u25B8 Calendars.",
        "the calendar service may not have synced them yet: open GNOME Calendar or Evolution to refresh "
        "them.",
        Match::inside);
    add("macOS reported a status this build does not recognise.",
        "The calendar service reported a state this build does not recognise.");
    add("macOS reports: ", "The calendar service: ", Match::inside);
    add("not asked yet", "not answering");
    add("Clicking Allow Access shows the macOS prompt.", "Clicking Allow Access asks it again. " + startIt);
    add(CalendarAutoArm::kAskingNote, "Asking the calendar service\u2026", Match::inside);
    add(CalendarAutoArm::kRefusedNotePrefix, "The calendar service did not answer: ", Match::inside);
    add(CalendarAutoArm::kUnaskedNote, "The calendar service returned no answer \u2014 please Report a Bug.");
}

// Where nothing keeps a window under the others (a Wayland compositor without layer shell, or XWayland),
// the desktop cover and the backdrop are not shown: a full-screen panel there would stand over every
// window. The switches stay, for a session where they work, and say so.
void LinuxWording::addCovers() {
    if (desktop_.desktopCovers) return;
    constexpr const char* kNotHere = " (not on this desktop)";
    add("Hide Desktop Icons", std::string("Hide Desktop Icons") + kNotHere);
    add("Hide Mac Widgets", std::string("Hide Desktop Widgets") + kNotHere);
    add("Studio Backdrop", std::string("Studio Backdrop") + kNotHere);
    add("Cover Wallpaper with Studio Backdrop",
        std::string("Cover Wallpaper with Studio Backdrop") + kNotHere);
    add("Each switch takes effect straight away \u2014 including while Privacy Mode is on.",
        "Each switch takes effect straight away \u2014 including while Privacy Mode is on. This desktop "
        "(Wayland) keeps no window under the others, so the desktop icons and the wallpaper are not covered "
        "here: a cover would stand over every window, this one included.");
    add("Drawn over your wallpaper \u2014 your own picture is never changed",
        "Not drawn on this desktop \u2014 nothing keeps it under your windows");
}

// Without global hot keys (Wayland) no shortcut turns Privacy Mode on or off: the texts offer the switch.
void LinuxWording::addHotKeys() {
    if (desktop_.keyGrabs) return;
    add("Toggle or press ", "Toggle to protect your screen.", Match::beginning);
    add("Press this shortcut anywhere to turn Privacy Mode on or off. Click the shortcut to change it, then "
        "press the keys you want \u2014 esc cancels.",
        "This desktop gives programs no global hot keys (Wayland), so no shortcut turns Privacy Mode on or "
        "off here: use the switch in the popover or in this window.");
}

void LinuxWording::addOthers() {
    // The settings window is called by its title here.
    add("Open the Control Panel", "Open Quietcurtain Preferences");
    // A share shorter than a minute has no number of minutes to put in the sentence.
    add("during the under a minute you were sharing", "while you were sharing, for under a minute",
        Match::inside);
    add("Startup, menu bar and sound behavior", "Startup, panel and sound behavior");
    add("Show privacy badge in menu bar", "Show privacy badge in the panel");
    add("Other native Mac apps from BROOKVANE", "Other apps from BROOKVANE", Match::inside);
    add("Hide Mac Widgets", "Hide Desktop Widgets", Match::inside);
    add("Kept on this Mac only", "Kept on this computer only", Match::inside);
    // The login item is an autostart entry: what went wrong writing it is known.
    add("Couldn't enable this. Move Quietcurtain to your Applications folder and try again.",
        [](std::string_view reason) { return "Couldn't enable this: " + std::string(reason); });
    add("macOS publishes no per-app camera attribution and lights one shared indicator for microphone, "
        "camera "
        "and screen capture, so this cannot be made narrower. Add only apps you trust.",
        "This desktop shows no sign of a screen share, so nothing else can tell Quietcurtain that you are in "
        "a "
        "call while an ignored app listens. Add only apps you trust.");
    add("Matched against the app that actually holds the microphone, using per-app CoreAudio attribution "
        "\u2014 not against whichever window happens to be in front.",
        "Matched against the app that actually holds the microphone, as the sound server (PulseAudio or "
        "PipeWire) names it \u2014 not against whichever window happens to be in front.");
    add(" will be able to use your microphone without ever arming Privacy Mode.\n\nWhile it is listening, "
        "Quietcurtain also cannot tell whether your screen is being shared \u2014 macOS lights one indicator "
        "for "
        "both.",
        " will be able to use your microphone without ever arming Privacy Mode.\n\nThis desktop shows no "
        "sign "
        "of a screen share, so sharing while it listens does not arm it either.",
        Match::inside);

    // The bug report: the desktop's screenshot key, and what this build sends.
    add("Press \u2318\u21E74 while the problem is on screen, then attach the file from your desktop.",
        "Press Print Screen (or your desktop's screenshot key) while the problem is on screen, then attach "
        "the "
        "file it saves.",
        Match::inside);
    add("Adds your Mac model, CPU/RAM, locale, time zone and thermal state so the bug is easier to "
        "reproduce.",
        "Adds your computer's model (as its firmware names it), processor, memory, locale and time zone so "
        "the "
        "bug is easier to reproduce (Linux reports no thermal state: it is sent as \u201Cunknown\u201D).",
        Match::inside);
    add("the app and macOS versions", "the app version, \u201CLinux\u201D and the kernel's version",
        Match::inside);
}

} // namespace qc
