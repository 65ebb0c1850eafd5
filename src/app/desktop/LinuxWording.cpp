/*
 * Turns the program's macOS wording into what holds on a Linux desktop. The constructor stores the
 * desktop's facts and fills one ordered table, each entry pairing a written phrase with a function
 * that gives the Linux text; text() then looks phrases up in it. Key grabs, covers and the actions
 * folder shape the entries once, while the table is built. The do-not-disturb, a refused folder
 * and mako's configuration are asked for again whenever a text needs them. Phrases are compared
 * byte for byte, so one that is changed where it is used must be changed here too, or its entry no
 * longer matches.
 */
#include "app/desktop/LinuxWording.h"

#include "detection/CalendarAutoArm.h"
#include "detection/CalendarStatus.h"
#include "protections/NotificationShield.h"

#include <cctype>
#include <utility>

namespace qc {

namespace {

// Both names go into the table's keys as well as its texts, so the messages that quote them are
// still recognised when the names change in NotificationShield.
const std::string kOn = NotificationShield::onShortcutName;
const std::string kOff = NotificationShield::offShortcutName;

std::string quoted(const std::string& text) {
    return "\u201C" + text + "\u201D";
}

// Works in place, from left to right. The search resumes after the inserted text, so a replacement
// that contains the phrase it replaces is not replaced again and the loop ends. An empty `to`
// deletes the phrase. `from` must not be empty: an empty string is found at every position,
// including the end, and the loop would not stop.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A clause rather than a sentence: two texts below set it in parentheses after "on this desktop",
// hence the small first letter and the missing full stop. Both wrap it in std::string first,
// because two character pointers cannot be joined with +.
constexpr const char* kSwitchable = "it switches the do-not-disturb of GNOME, Xfce, dunst and mako";

// Where the notifications a do-not-disturb holds wait on each desktop: dunst and mako keep them and
// show them once they let notifications through again, GNOME and Xfce keep a list of their own.
std::string heldWhere(const std::optional<std::string>& desktop) {
    // An empty optional compares unequal to any string, so no desktop at all falls through to the
    // last, general sentence, and the dereference below is reached only with a value present.
    if (desktop == "dunst" || desktop == "mako")
        return *desktop + " keeps what it held and shows it as soon as the call ends.";
    if (desktop == "GNOME") return "Held notifications wait in the notification list.";
    if (desktop == "Xfce") return "Held notifications wait in the notification plugin's log.";
    return "Held notifications wait where your desktop keeps them.";
}

// The same, told after the hold ended.
std::string afterHold(const std::optional<std::string>& desktop) {
    // Every branch gives a whole sentence with its full stop, because the result takes the place
    // of a complete sentence inside a longer text. None is empty, and the missed-notifications
    // entry that lower-cases the first character depends on that.
    if (desktop == "dunst" || desktop == "mako")
        return *desktop + " showed what it held as soon as it let notifications through again.";
    if (desktop == "GNOME") return "Anything it held is waiting in the notification list.";
    if (desktop == "Xfce") return "Anything it held is waiting in the notification plugin's log.";
    return "Anything it held is waiting where your desktop keeps notifications.";
}

} // namespace

// desktop_ has to be filled before the add calls, which read it to choose their words. Their order
// matters as well, since text() takes the first entry that matches. Several entries and the follow
// callback hold `this`, so the object must stay at its address: a copied or moved table would
// still ask the old object.
LinuxWording::LinuxWording(Desktop desktop) : desktop_(std::move(desktop)) {
    // The words of an entry can change while the program runs, for instance when the
    // do-not-disturb is found later. The signal tells whoever shows a text to ask text() for it
    // again; nothing in the table itself is rebuilt.
    if (desktop_.follow) desktop_.follow([this] { changed().emit(); });
    addPermissions();
    addDoNotDisturb();
    addCalendar();
    addCovers();
    addHotKeys();
    addOthers();
}

// Does nothing when the desktop gave no way to ask again; calling an empty std::function would
// throw std::bad_function_call.
void LinuxWording::askAgain() const {
    if (desktop_.askAgain) desktop_.askAgain();
}

// Without a function to ask, the answer is the same as for a desktop where none was found, so
// callers need one branch for both.
std::optional<std::string> LinuxWording::doNotDisturb() const {
    if (!desktop_.doNotDisturb) return std::nullopt;
    return desktop_.doNotDisturb();
}

// Wraps a fixed text in a function that ignores the detail, so text() handles fixed and computed
// entries alike. A string literal picks this overload and a lambda the one below, because
// std::function accepts only what can be called.
void LinuxWording::add(std::string written, std::string said, Match match) {
    add(
        std::move(written), [said = std::move(said)](std::string_view) { return said; }, match);
}

// Appends, so the order of the calls is the order of precedence. Of two whole or beginning entries
// that match the same text, the one added first answers and the later one is not reached.
void LinuxWording::add(std::string written, std::function<std::string(std::string_view)> said, Match match) {
    entries_.push_back({std::move(written), match, std::move(said)});
}

// Looks for a whole or beginning match first, and the first one found replaces the entire text:
// what follows a matched beginning is dropped, and no inside entry touches the result, so such an
// entry must give a complete text. Otherwise the inside entries are applied in turn, and a text
// that none of them knows comes back unchanged. What `detail` means depends on the phrase: a
// permission's name, the outcome of a hold, a note, a reason.
std::string LinuxWording::text(std::string_view written, std::string_view detail) const {
    for (const Entry& entry : entries_) {
        if (entry.match == Match::whole && written == entry.written) return entry.said(detail);
        if (entry.match == Match::beginning && written.starts_with(entry.written)) return entry.said(detail);
    }
    std::string out(written);
    // Works on the text as changed so far, so several entries can each replace their part of one
    // sentence. On GNOME, "during the under a minute you were sharing" and "anything that arrived
    // is in Notification Center." in the same text become "while you were sharing, for under a
    // minute" and "anything it held is waiting in the notification list." An entry also sees what
    // earlier ones put in, so a replacement should not contain a later entry's phrase.
    for (const Entry& entry : entries_) {
        // Only a text that holds it asks what to put in (which may ask the desktop).
        if (entry.match == Match::inside && out.find(entry.written) != std::string::npos)
            replaceAll(out, entry.written, entry.said(detail));
    }
    return out;
}

std::string LinuxWording::sentence(std::string_view phrases) const {
    // The status line's phrases all begin with an ASCII letter or a digit.
    std::string line(phrases);
    // Shifts a letter from the small to the capital range, so "camera in use" becomes "Camera in
    // use" while "2 cameras in use" stays as it is. The explicit range does not depend on the
    // locale and leaves the bytes of a UTF-8 character alone.
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line;
}

void LinuxWording::addPermissions() {
    // Copied into the lambdas below by value: they are stored in the table and run long after this
    // function has returned, so they must not refer to its locals.
    const bool x11 = desktop_.keyGrabs;
    add("What macOS must allow, and what happens if it doesn't",
        "What this desktop must provide, and what happens if it doesn't");
    add("A feature you turned on is waiting on a macOS permission",
        "A feature you turned on is missing something it needs on this desktop");
    // One phrase serves several rows, and the detail says which permission the row is about. The
    // return type is spelled out because some branches give a literal and others a built string,
    // from which a lambda cannot deduce one type.
    add("macOS hasn't allowed it yet \u2014 tap to fix",
        [this, x11](std::string_view permission) -> std::string {
            if (permission == "accessibility")
                return x11 ? "another program holds the paste keys \u2014 tap to see why"
                           : "this desktop lets no program hold the paste keys \u2014 tap to see why";
            if (permission == "calendar") return "the calendar service is not answering \u2014 tap to fix";
            if (permission == "dnd") {
                const Hold now = hold();
                if (now.refused) return "your actions folder is refused \u2014 tap to see why";
                if (now.desktop)
                    return "quietcurtain-shortcuts did not offer " + *now.desktop +
                           "'s do-not-disturb \u2014 tap to fix";
                return "no do-not-disturb found on this desktop \u2014 tap to fix";
            }
            if (permission == "loginitems") return "the autostart entry is not in place \u2014 tap to fix";
            return "this desktop does not provide it yet \u2014 tap to fix";
        });
    // The extra sentence begins with a space because it is joined straight onto the end of the
    // first. It appears only where desktopCovers is false, the same condition under which
    // addCovers() marks the switches.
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
    // Given for both messages about a grant that macOS still refuses. They differ in their advice
    // on macOS, but here the cause is one and the same: the keys are held by another program, or
    // cannot be held at all.
    const std::string heldElsewhere =
        x11 ? "Another program on this display holds the paste keys, so the guard cannot. Close it, then "
              "turn "
              "the Paste Guard off and on again."
            : "This desktop gives programs no global keys (Wayland), so the paste guard cannot run here.";
    add("macOS drops this grant whenever Quietcurtain is updated or re-signed, and re-ticking the switch is "
        "often not enough. If the paste guard stops working, select Quietcurtain in that list, remove it "
        "with "
        "\u201C\u2212\u201D, then add it again with \u201C+\u201D.",
        x11 ? "Nothing needs granting here. If the paste guard stops working, another program on this "
              "display may hold the paste keys: close it, then turn the Paste Guard off and on again."
            : "Wayland lets no program hold another's keys: the paste guard runs in an X11 session only.");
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
    // The row of the paste keys: there is no permission to grant, only keys to hold, which X11 lets any
    // program hold and Wayland none.
    add("Accessibility", "Paste keys");
    // The word is shared by every permission row, so the detail decides. For "accessibility" it
    // becomes "Nothing to grant" on X11 and "Not available" elsewhere; any other row, or an empty
    // detail, keeps "Granted".
    add("Granted", [x11](std::string_view about) {
        if (about != "accessibility") return std::string("Granted");
        return std::string(x11 ? "Nothing to grant" : "Not available");
    });
    // On X11 the paste keys' row keeps these words, since the keys can be held there and just are
    // not at the moment. Elsewhere it says "Not available", the same as for "Granted", so the row
    // does not change with a state that means nothing there.
    add("Not granted", [x11](std::string_view about) {
        if (about != "accessibility") return std::string("Not granted");
        return std::string(x11 ? "Not granted" : "Not available");
    });
    // What the program reads of other windows: X11 gates nothing, Wayland shows none.
    add("Masking a window needs its owner, position and size. Those read with no permission at all; only "
        "window titles and actual pixels are gated, and Quietcurtain reads neither.",
        x11 ? "Masking a window needs its owner, position and size. X11 gates nothing: any program on the "
              "display may read other windows, titles and pixels included. Quietcurtain reads each window's "
              "owner, position, size and title, and never its pixels."
            : "Wayland shows a program no other program's windows, so Quietcurtain reads none and masks "
              "none; nothing needs granting.");
    add("Full Disk Access, Contacts, Photos", "Your files, contacts and photos");
    add("Never requested. The only files Quietcurtain opens are ones you pick yourself in an Open panel "
        "\u2014 an app to add to a list, or a screenshot to attach to a bug report.",
        "Never read. The only files Quietcurtain opens are ones you pick yourself \u2014 an app to add to a "
        "list, or a screenshot to attach to a bug report.");
    add("Ask macOS", "Check Again");

    // Hot keys are key grabs on X11, and another program's grab refuses ours; Wayland has none.
    const std::string noHotKeys =
        "This desktop gives programs no global hot keys (Wayland), so no shortcut can be registered here.";
    // This phrase starts with the whole of the next entry's phrase. Keep it first: should the
    // shorter one ever be matched by its beginning, it would otherwise answer here as well and the
    // user would not learn that the previous shortcut still works.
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

// Collects in one go what the do-not-disturb texts depend on. A question the desktop gave no
// function for leaves its field empty, which reads as "not refused" or "nothing lacking". Refusal
// and desktop are independent: both can be set at once, and the caller decides which to tell.
LinuxWording::Hold LinuxWording::hold() const {
    Hold out;
    out.desktop = doNotDisturb();
    if (desktop_.actionsRefused) out.refused = desktop_.actionsRefused();
    // Asked only when mako is the desktop found, so makoFile being set implies that desktop is
    // "mako".
    if (out.desktop == "mako" && desktop_.makoConfigLacking) out.makoFile = desktop_.makoConfigLacking();
    return out;
}

// Builds an entry's function that chooses among four wordings each time the text is asked for, so
// the words follow the desktop without rebuilding the table. The order is fixed: a refused folder,
// then mako without its mode, then the desktop found, then none. The `refused` and `found`
// functions are called unchecked and must be given.
std::function<std::string(std::string_view)> LinuxWording::byHold(HoldWords words) const {
    return [this, words = std::move(words)](std::string_view) {
        const Hold now = hold();
        if (now.refused) return words.refused(now);
        // An entry may leave makoLacking empty, written {} below. A mako whose configuration lacks
        // the mode then gets the same words as any other desktop found.
        if (now.makoFile && words.makoLacking) return words.makoLacking(now);
        return now.desktop ? words.found(*now.desktop) : words.none;
    };
}

void LinuxWording::addDoNotDisturb() {
    const std::string folder =
        desktop_.actionsFolder.empty() ? "~/.config/quietcurtain/shortcuts" : desktop_.actionsFolder;
    // The folder's own words end in what to do about it; a sentence is made of them.
    const auto refusedSentence = [](const Hold& hold) {
        // The dereference relies on byHold(), which calls the refused wording only when a refusal
        // is present; use this lambda in that place alone. It makes a reason such as "it is not a
        // folder" into "It is not a folder."
        std::string why = *hold.refused;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which the bytes of a UTF-8 character are where char is signed. An empty reason has no
        // first character to change.
        if (!why.empty()) why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        return why + ".";
    };
    // Puts the consequence before the reason, and after it what stays off until the refusal is
    // gone. The lambda takes its helper by copy, since the table keeps it after this function
    // returns.
    const auto holdsNothing = [refusedSentence](const Hold& hold) {
        return "No notification is held: " + refusedSentence(hold) +
               (hold.desktop ? " Until then quietcurtain-shortcuts runs nothing, not even its switch for " +
                                   *hold.desktop + "'s own do-not-disturb."
                             : std::string(" Until then quietcurtain-shortcuts runs nothing from it."));
    };
    // mako switches a mode of its own name, which holds nothing until its configuration says so
    // (mako(5), MODES).
    const auto makoSentence = [](const Hold& hold) {
        // makoFile is dereferenced without a check, so this belongs in the makoLacking place of
        // byHold(), which tests the field first. The text names that file because the user has to
        // edit it by hand.
        return "Quietcurtain switches mako's do-not-disturb mode, which your mako configuration (" +
               *hold.makoFile +
               ") does not define, so it would hold nothing: add the two lines "
               "\u201C[mode=do-not-disturb]\u201D "
               "and \u201Cinvisible=1\u201D to that file, then run \u201Cmakoctl reload\u201D.";
    };
    // Matched by its beginning, so the macOS instructions that follow this sentence are dropped
    // along with it. The last wording, for no desktop found, is put together now with the folder's
    // path in it, while the other three are formed when the text is asked for.
    add("macOS only lets apps toggle Focus through Shortcuts.",
        byHold({holdsNothing, makoSentence,
                [](const std::string& desktop) {
                    return "Quietcurtain switches " + desktop +
                           "'s own do-not-disturb \u2014 nothing needs creating. It only ever switches it "
                           "off after it switched it on, so a do-not-disturb you had on yourself ends with "
                           "the session.";
                },
                "No do-not-disturb that Quietcurtain can switch runs on this desktop (" +
                    std::string(kSwitchable) +
                    "; KDE Plasma ends one as soon as the program that asked for it leaves). To hold "
                    "notifications here, put two programs of your own named " +
                    quoted(kOn) + " and " + quoted(kOff) + " in " + folder +
                    " \u2014 \u201COpen Shortcuts\u201D opens that folder. Quietcurtain runs them "
                    "automatically, and only ever runs \u201COff\u201D after it ran \u201COn\u201D."}),
        Match::beginning);
    add("macOS gives apps no direct way to turn Focus on.",
        byHold({holdsNothing, makoSentence,
                [](const std::string& desktop) {
                    return "Quietcurtain holds notifications with " + desktop +
                           "'s own do-not-disturb, switched by quietcurtain-shortcuts \u2014 nothing needs "
                           "creating.";
                },
                "No do-not-disturb that Quietcurtain can switch runs on this desktop (" +
                    std::string(kSwitchable) + "), so it needs two programs of your own in " + folder +
                    " \u2014 " + quoted(kOn) + " and " + quoted(kOff) +
                    " \u2014 that hold notifications and let them through again."}),
        Match::beginning);
    // Gives the bare reason for a refusal, without the "No notification is held" frame that the
    // two longer texts above use.
    add("Both Shortcuts must be named exactly as above \u2014 Quietcurtain runs them by name.",
        byHold({refusedSentence, makoSentence,
                [](const std::string& desktop) {
                    return "Nothing needs naming: " + desktop +
                           "'s do-not-disturb is switched by quietcurtain-shortcuts itself.";
                },
                "Both programs must be named exactly as above \u2014 Quietcurtain runs them by name."}));
    // Finding the Shortcuts is not enough on mako: without the mode in its configuration a switch
    // would hold nothing, so that case must not read as wired up.
    add("Shortcuts detected \u2014 Do Not Disturb is wired up.",
        byHold({refusedSentence,
                [](const Hold&) {
                    return std::string("mako found, but its configuration defines no do-not-disturb mode "
                                       "\u2014 see below.");
                },
                [](const std::string& desktop) {
                    return desktop + "'s do-not-disturb found \u2014 nothing needs creating.";
                },
                "Your own actions found \u2014 Do Not Disturb is wired up."}));
    // Leaves out the mako wording: here the question is whether the switch was offered when asked,
    // and for that mako gets the same words as the other desktops.
    add("Shortcuts not found yet.",
        byHold({[](const Hold&) { return std::string("Your actions folder is refused \u2014 see below."); },
                {},
                [](const std::string& desktop) {
                    return "quietcurtain-shortcuts did not offer " + desktop +
                           "'s do-not-disturb when asked \u2014 \u201COpen Shortcuts\u201D asks again.";
                },
                "No do-not-disturb found on this desktop, and no actions of your own yet."}));
    add("Checking for your Shortcuts\u2026", "Checking for this desktop's do-not-disturb\u2026");
    // The beginning ends before whatever detail the message adds, which is dropped in favour of a
    // command that shows the cause. The name stands in single quotes so that a shell passes it as
    // one argument even if it contains spaces.
    add(quoted(kOn) + " did not run cleanly",
        quoted(kOn) + " did not run cleanly \u2014 run \u201Cquietcurtain-shortcuts run '" + kOn +
            "'\u201D in a terminal to see why.",
        Match::beginning);
    // Told apart from a failed "On" because the consequence differs: here the hold may still be in
    // force, so notifications could stay silent after the call.
    add(quoted(kOff) + " did not run cleanly",
        quoted(kOff) +
            " did not run cleanly, so notifications may still be held \u2014 run "
            "\u201Cquietcurtain-shortcuts run '" +
            kOff + "'\u201D in a terminal to see why.",
        Match::beginning);
    add("Both Shortcuts ran. If a Focus came on for a moment and went off again, Do Not Disturb is set up.",
        "Both ran: Do Not Disturb is set up.");
    add("Requires the Quietcurtain DND On / Off Shortcuts \u2014 see General",
        byHold({[](const Hold&) {
                    return std::string(
                        "Holds nothing while your actions folder is refused \u2014 see General");
                },
                [](const Hold&) {
                    return std::string("Holds nothing until mako's configuration defines its do-not-disturb "
                                       "mode \u2014 see General");
                },
                [](const std::string& desktop) {
                    return "Uses " + desktop + "'s do-not-disturb \u2014 see General";
                },
                "Requires your own Quietcurtain DND On / Off actions \u2014 see General"}));
    // With {} for mako's missing mode, a mako in that state reads "Uses the same do-not-disturb";
    // the row for the Shortcuts themselves, just above, is the one that tells of the
    // configuration.
    add("Requires the same DND Shortcuts \u2014 see General. This also requests Focus",
        byHold({[](const Hold&) {
                    return std::string(
                        "Holds nothing while your actions folder is refused \u2014 see General");
                },
                {},
                [](const std::string&) {
                    return std::string("Uses the same do-not-disturb \u2014 see General");
                },
                "Requires the same DND actions \u2014 see General"}));
    add("Keeps a Focus on while you share so no message previews pop up (macOS suppresses all banners "
        "together \u2014 it can't hide just one app's). Held notifications stay in Notification Center; "
        "after "
        "the call Quietcurtain shows how long they were held and which comms apps were running so you know "
        "where to look.",
        [this](std::string_view) {
            return "Keeps the desktop's do-not-disturb on while you share so no message previews pop up (it "
                   "holds every banner together \u2014 it can't hide just one app's). " +
                   heldWhere(doNotDisturb()) +
                   " After the call Quietcurtain shows how long they were held and which comms apps were "
                   "running so you know where to look.";
        });

    // The missed-notifications card: where the held notifications went on this desktop. dunst and mako
    // show what they held as soon as they let notifications through again, and keep no list of them.
    add(
        "by your Focus.",
        [this](std::string_view) {
            // No desktop found means that the hold came from the user's own two programs, so they
            // are named in its place.
            const auto desktop = doNotDisturb();
            return desktop ? "by " + *desktop + "'s do-not-disturb." : std::string("by your own actions.");
        },
        Match::inside);
    add(
        "Anything it did not allow through is waiting in Notification Center.",
        [this](std::string_view) { return afterHold(doNotDisturb()); }, Match::inside);
    add(
        "anything that arrived is in Notification Center.",
        [this](std::string_view) {
            std::string after = afterHold(doNotDisturb());
            // The phrase replaced stands in the middle of a sentence, so "Anything it held is
            // waiting in the notification list." must start small. For dunst and mako the first
            // letter is small already and stays so.
            after[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(after[0])));
            return after;
        },
        Match::inside);
    // Its footer: where to look again. After a hold that failed nothing was held: banners came as usual.
    add("Open Notification Center (click the date & time in the menu bar) to review them.",
        [this](std::string_view outcome) -> std::string {
            const auto desktop = doNotDisturb();
            // Anything but "failed" counts as a hold that worked, an empty detail included, so a
            // caller that passes no outcome gets the ordinary advice.
            const bool held = outcome != "failed";
            if (desktop == "GNOME")
                return held ? "Open the notification list (click the clock in the top bar) to review them."
                            : "The notification list (click the clock in the top bar) keeps those that came.";
            // dunst and mako have no list to open, so the advice is a command, and it is useful
            // whether or not the hold worked. After a failure only "Nothing was held. " is put in
            // front of it.
            if (desktop == "dunst")
                return std::string(held ? "" : "Nothing was held. ") +
                       "\u201Cdunstctl history-pop\u201D brings back a notification that closed.";
            if (desktop == "mako")
                return std::string(held ? "" : "Nothing was held. ") +
                       "\u201Cmakoctl restore\u201D brings back a notification that closed.";
            if (desktop == "Xfce")
                return held ? "Open the notification plugin's log in the panel to review them."
                            : "The notification plugin's log in the panel keeps those that came.";
            return held ? "Look where your desktop keeps notifications to review them."
                        : "Nothing was held: banners showed as they came.";
        });
}

void LinuxWording::addCalendar() {
    // The calendar service counts as access: it answers, or it does not. It is followed on the session
    // bus, so that one which answers later starts the scan by itself.
    const std::string followed =
        "It must answer on the session bus (GNOME starts it on demand); once it does, Calendar Auto-Arm "
        "starts by itself.";
    add("Reading events from macOS Calendar.",
        "Reading events from the desktop's calendar service (Evolution Data Server).");
    // Blocked and not yet granted are two states on macOS but one here, a service that does not
    // answer, so both titles get the same words.
    add("Calendar access blocked", "Calendar service not answering");
    add("Calendar access needed", "Calendar service not answering");
    add("Access is turned off in System Settings. Enable Quietcurtain under Calendars.",
        "The calendar service did not answer. " + followed);
    add("Grant access so Quietcurtain can see upcoming meetings.",
        "Quietcurtain reads your calendars from the calendar service (Evolution Data Server), which is not "
        "answering. " +
            followed);
    // There is no settings page that grants calendar access here, so the button is named for what
    // helps: putting the question to the service once more.
    add("Open System Settings", "Ask Again");
    add("Using Google Calendar? Add your Google account in System Settings \u25B8 Internet Accounts (with "
        "Calendars enabled) and its events appear here automatically \u2014 no separate sign-in needed.",
        "Using Google Calendar? Add your Google account in your desktop's online accounts settings (GNOME "
        "Settings \u25B8 Online Accounts, with Calendar on) and its events appear here automatically \u2014 "
        "no "
        "separate sign-in needed.");
    // The key is the constant that the detection itself uses, not a copy of its text, so the entry
    // keeps matching when that status is reworded.
    add(std::string(kCalendarNoAccessStatus),
        "No calendar access \u2014 the calendar service is not answering, so Quietcurtain cannot see any "
        "events.");
    add("Calendar access is most likely stale. Turn Quietcurtain off and back on under System Settings "
        "\u25B8 Privacy & Security \u25B8 Calendars.",
        "the calendar service may not have synced them yet: open GNOME Calendar or Evolution to refresh "
        "them.",
        Match::inside);
    // The Last Check row before any check: the switch may be on already, waiting for the service.
    add("Turn Calendar Auto-Arm on to start scanning.", [](std::string_view autoArm) -> std::string {
        // The detail tells how far Calendar Auto-Arm has come. Only "waiting" and "checking" mean
        // that the switch is on; for anything else the written advice to turn it on is right and
        // is returned as it stands.
        if (autoArm == "waiting")
            return "Calendar Auto-Arm is on and checks as soon as the calendar service answers.";
        if (autoArm == "checking") return "Calendar Auto-Arm is on and checks in a moment.";
        return "Turn Calendar Auto-Arm on to start scanning.";
    });
    add("macOS reported a status this build does not recognise.",
        "The calendar service reported a state this build does not recognise.");
    // The permission's hint: the service's own answer (the note), then what to do. A service that did
    // not answer is the only state short of access here, said once.
    add("macOS reports: not asked yet. Clicking Allow Access shows the macOS prompt.",
        [](std::string_view note) {
            // An empty note means that nothing else on the page has told the state yet, so the
            // hint opens with it. With a note present it begins directly at "Allow Access asks it
            // again", and the state is not said twice.
            return std::string(note.empty() ? "The calendar service is not answering. " : "") +
                   "Allow Access asks it again; once it answers, Calendar Auto-Arm starts by itself.";
        });
    // Replaces just the opening and keeps the report that follows. The full "not asked yet" text
    // above starts with the same words but has its own, earlier entry, so it is not left half in
    // macOS terms.
    add("macOS reports: ", "The calendar service reports: ", Match::inside);
    add("Not asked yet", [](std::string_view about) {
        return std::string(about == "calendar" ? "Not answering" : "Not asked yet");
    });
    add(CalendarAutoArm::kAskingNote, "Asking the calendar service\u2026", Match::inside);
    // The service's own reason names it.
    add(CalendarAutoArm::kRefusedNotePrefix, "", Match::inside);
    add(CalendarAutoArm::kUnaskedNote, "The calendar service returned no answer \u2014 please Report a Bug.");
}

// Where nothing keeps a window under the others (a Wayland compositor without layer shell, or XWayland),
// the desktop cover and the backdrop are not shown: a full-screen panel there would stand over every
// window. The switches stay, for a session where they work, and say so.
void LinuxWording::addCovers() {
    // Where covers work, none of these entries exist and the switches keep their plain names,
    // apart from "Mac Widgets", which addOthers() renames.
    if (desktop_.desktopCovers) return;
    constexpr const char* kNotHere = " (not on this desktop)";
    add("Hide Desktop Icons", std::string("Hide Desktop Icons") + kNotHere);
    // Carries both the rename and the suffix, because this entry is reached before the "Hide Mac
    // Widgets" one in addOthers(), which would rename it without the suffix.
    add("Hide Mac Widgets", std::string("Hide Desktop Widgets") + kNotHere);
    // Do not give this one Match::inside: the suffix would then land in the middle of every other
    // text that mentions the backdrop.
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
    // The phrase ends just before the name of the hot key, whatever the user has set it to.
    // Matching the beginning drops that name with the rest, so the line offers the switch alone.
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
    // Serves longer texts that mention the switch, and the switch itself where covers work. Where
    // they do not, addCovers() has already answered for the bare name.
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
    // The leading space is part of the phrase: an application's name stands before it and must
    // survive, which is why this matches inside. The line breaks in the key count too and have to
    // be the same in the text that is looked up.
    add(" will be able to use your microphone without ever arming Privacy Mode.\n\nWhile it is listening, "
        "Quietcurtain also cannot tell whether your screen is being shared \u2014 macOS lights one indicator "
        "for "
        "both.",
        " will be able to use your microphone without ever arming Privacy Mode.\n\nNo screen share arms "
        "Privacy Mode on this desktop, with or without it.",
        Match::inside);
    // Calls are found from microphones and cameras here: no screen share arms Privacy Mode, and the
    // meeting applications are the ones with a Linux edition.
    add("Watches for Zoom, Microsoft Teams, Google Meet, Slack Huddles and FaceTime, plus any apps you add "
        "below.",
        "Watches for Zoom, Microsoft Teams, Google Meet, Slack Huddles and Webex, plus any apps you add "
        "below.");
    // Both the phrase and its replacement end in a space, so that the sentence after it is not
    // joined to the full stop.
    add("While an ignored app is using your microphone, a screen share will not arm Privacy Mode \u2014 "
        "including one from a different app. ",
        "While an ignored app is using your microphone, its listening does not arm Privacy Mode (no screen "
        "share does on this desktop). ",
        Match::inside);
    add("not when a call starts, not when you share your screen, and not for a calendar meeting.",
        "not when a call starts, and not for a calendar meeting.", Match::inside);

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
    // A fragment of a sentence on both sides, without a capital or a full stop, so that the words
    // around it still read on.
    add("the app and macOS versions", "the app version, \u201CLinux\u201D and the kernel's version",
        Match::inside);
}

} // namespace qc
