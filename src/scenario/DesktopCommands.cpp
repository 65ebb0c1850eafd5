// The desktop verbs of a timeline: displays, applications and their windows, desktop pictures and files
// on the simulated desktop, and expectations on what the application covers: which windows, the desktop
// cover and the backdrop of each display, the panels shown and the desktop pictures.
#include "platform/sim/SimPlatform.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

// The windows a timeline opened, by the label it gave them. Window numbers survive a restart with the
// desktop, so the labels do too.
struct Desktop {
    // Entries are never removed here: closing a window leaves its label in the map, so a label
    // found here does not prove that its window is still open. Opening a new window under the same
    // label overwrites the number.
    std::map<std::string, std::uint32_t> windows;

    // Tells only that the label was given once. Code that needs a live window must also ask the
    // window server, as openWindow and windowOpen do.
    std::optional<std::uint32_t> number(const std::string& label) const {
        auto it = windows.find(label);
        if (it == windows.end()) return std::nullopt;
        return it->second;
    }
    // Walks the whole map, since it is keyed by label and not by number. A window that no label
    // names comes out as "#" and its number, for example "#12", so dumps and failure messages can
    // still show it.
    std::string labelOf(std::uint32_t number) const {
        for (const auto& [label, n] : windows) {
            if (n == number) return label;
        }
        return "#" + std::to_string(number);
    }
};

using DesktopHandler = std::function<std::string(ScenarioRunner&, Desktop&, const Words&)>;

// Turns a handler that needs the label table into the two-argument form the runner takes. The
// lambda keeps its own shared_ptr, so the table lives as long as a command that uses it, and the
// commands wrapped around the same pointer see one set of labels. As with the plain handlers, an
// empty string means success and other text is the message for the timeline.
ScenarioRunner::Handler with(const std::shared_ptr<Desktop>& desktop, DesktopHandler handler) {
    return [desktop, handler](ScenarioRunner& r, const Words& w) { return handler(r, *desktop, w); };
}

std::optional<std::uint32_t> parseDisplay(const std::string& word) {
    auto n = parseInteger(word);
    // The range is checked before the narrowing cast. Without it 4294967296 would wrap to 0 and
    // name a different display.
    if (!n || *n < 0 || *n > 0xFFFFFFFF) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

// Numbers from w[from] on; none when any is not a number.
std::optional<std::vector<double>> numbers(const Words& w, std::size_t from, std::size_t count) {
    // Checked before the loop, so callers may ask for numbers on a line that is too short and get
    // none, instead of testing the word count first.
    if (w.size() < from + count) return std::nullopt;
    std::vector<double> out;
    for (std::size_t i = from; i < from + count; ++i) {
        auto v = parseNumber(w[i]);
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

// Null when no application with this bundle identifier runs; callers test for that before they
// read the pid.
const RunningApplication* appNamed(ScenarioRunner& r, const std::string& bundleId) {
    return r.sim().workspace.application(bundleId);
}

// --- Displays and Spaces ---

std::string displayAdd(ScenarioRunner& r, const Words& w) {
    const char* usage = "usage: display add NUMBER WIDTH HEIGHT [at X Y]";
    auto number = w.empty() ? std::nullopt : parseDisplay(w[0]);
    auto size = numbers(w, 1, 2);
    // Either three words or six with "at" in fourth place. The two words after "at" are parsed
    // further down, where a bad one gives the same usage text.
    if (!number || !size || !(w.size() == 3 || (w.size() == 6 && w[3] == "at"))) return usage;
    SimWindowServer& ws = r.sim().windowServer;
    if (ws.display(*number)) return "display " + w[0] + " exists already";
    // By default to the right of every display, level with the main one.
    double x = 0;
    // With displays at x 0, width 1440, and x 1440, width 1920, the maximum goes 0, 1440, 3360, so
    // the new display starts at 3360. With no display, or when all of them end left of 0, it
    // starts at 0.
    for (const ScreenInfo& s : ws.screenList)
        x = std::max(x, s.frame.x + s.frame.width);
    double y = 0;
    if (w.size() == 6) {
        auto at = numbers(w, 4, 2);
        if (!at) return usage;
        x = (*at)[0];
        y = (*at)[1];
    }
    ws.addDisplay(ScreenInfo{{x, y, (*size)[0], (*size)[1]}, {}, *number});
    return "";
}

std::string displayRemove(ScenarioRunner& r, const Words& w) {
    auto number = w.size() == 1 ? parseDisplay(w[0]) : std::nullopt;
    if (!number) return "usage: display remove NUMBER";
    if (!r.sim().windowServer.removeDisplay(*number)) return "no display " + w[0];
    return "";
}

std::string displayResize(ScenarioRunner& r, const Words& w) {
    // The number stays empty unless there are exactly three words. That is what rejects surplus
    // words, because numbers() looks only at the two it is asked for.
    auto number = w.size() == 3 ? parseDisplay(w[0]) : std::nullopt;
    auto size = numbers(w, 1, 2);
    if (!number || !size) return "usage: display resize NUMBER WIDTH HEIGHT";
    if (!r.sim().windowServer.resizeDisplay(*number, (*size)[0], (*size)[1])) return "no display " + w[0];
    return "";
}

std::string spaceChange(ScenarioRunner& r, const Words& w) {
    if (!w.empty()) return "usage: space change";
    // The handler only sends the signal; it moves no window and changes no display itself.
    r.sim().windowServer.activeSpaceChanged.emit();
    return "";
}

// --- Applications ---

std::optional<ActivationPolicy> parsePolicy(const std::string& word) {
    if (word == "regular") return ActivationPolicy::regular;
    if (word == "accessory") return ActivationPolicy::accessory;
    if (word == "prohibited") return ActivationPolicy::prohibited;
    return std::nullopt;
}

std::string appLaunch(ScenarioRunner& r, const Words& w) {
    const char* usage = "usage: app launch BUNDLEID NAME [regular|accessory|prohibited]";
    if (w.size() != 2 && w.size() != 3) return usage;
    // Without a third word the policy is regular. An unknown word leaves the optional empty, which
    // the next line turns into the usage text.
    auto policy = w.size() == 3 ? parsePolicy(w[2]) : ActivationPolicy::regular;
    if (!policy) return usage;
    // The other verbs find an application by its bundle identifier alone, so a second one with the
    // same identifier could not be told apart from the first.
    if (appNamed(r, w[0])) return quoted(w[0]) + " runs already";
    // The 0 stands in the pid field. Later verbs do not rely on it: they look the application up
    // in the workspace and use the pid found there.
    r.sim().workspace.launch(RunningApplication{0, w[0], w[1], *policy});
    return "";
}

std::string appActivate(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: app activate BUNDLEID";
    const RunningApplication* app = appNamed(r, w[0]);
    if (!app) return quoted(w[0]) + " does not run";
    // The pid is looked up afresh by bundle identifier in each verb and not kept in the label
    // table, so the verb still reaches an application that has quit and been launched again.
    r.sim().workspace.activate(app->pid);
    return "";
}

std::string appQuit(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: app quit BUNDLEID";
    const RunningApplication* app = appNamed(r, w[0]);
    if (!app) return quoted(w[0]) + " does not run";
    r.sim().workspace.quit(app->pid);
    return "";
}

// --- Windows ---

std::string windowOpen(ScenarioRunner& r, Desktop& d, const Words& w) {
    const char* usage = "usage: window open LABEL BUNDLEID X Y WIDTH HEIGHT [layer N]";
    // Covers words 2 to 5, so a result also proves that the label and the bundle identifier, w[0]
    // and w[1], are there.
    auto bounds = numbers(w, 2, 4);
    if (!bounds || !(w.size() == 6 || (w.size() == 8 && w[6] == "layer"))) return usage;
    // Layer 0 unless the line says otherwise. The default is spelled as an optional so that both
    // branches have one type and a layer that is not an integer shows up as empty.
    auto layer = w.size() == 8 ? parseInteger(w[7]) : std::optional<std::int64_t>(0);
    if (!layer) return usage;
    const RunningApplication* app = appNamed(r, w[1]);
    if (!app) return quoted(w[1]) + " does not run";
    // A label is refused only while its window is still open. Once the window is closed the label
    // may be used again, and the assignment below replaces the old number.
    if (auto known = d.number(w[0]); known && r.sim().windowServer.window(*known)) {
        return "window " + w[0] + " is open already";
    }
    const DisplayRect frame{(*bounds)[0], (*bounds)[1], (*bounds)[2], (*bounds)[3]};
    // The table keeps the number openWindow returns, not the 0 passed in the WindowInfo, because
    // later lookups in the window server and the panels go by that number. An application without
    // a name gives an empty owner name.
    d.windows[w[0]] = r.sim().windowServer.openWindow(
        WindowInfo{0, app->pid, app->name.value_or(""), frame, static_cast<int>(*layer), 2});
    return "";
}

// Resolves a label to a window that is open right now. It opens nothing, in spite of sharing its
// name with the window server's method. The error text is set only when the result is empty, and
// handlers return it as their own result.
std::optional<std::uint32_t> openWindow(ScenarioRunner& r, const Desktop& d, const std::string& label,
                                        std::string& error) {
    auto number = d.number(label);
    if (!number || !r.sim().windowServer.window(*number)) {
        error = "no open window " + label;
        return std::nullopt;
    }
    return number;
}

std::string windowMove(ScenarioRunner& r, Desktop& d, const Words& w) {
    if (w.size() != 3 && w.size() != 5) return "usage: window move LABEL X Y [WIDTH HEIGHT]";
    std::string error;
    auto number = openWindow(r, d, w[0], error);
    if (!number) return error;
    // Starts from the present bounds so that a move without a size keeps it: a 400x300 window at
    // 10,10 moved to 50 60 ends at 50,60 and is still 400x300. The pointer is used unchecked
    // because openWindow has just found this window.
    DisplayRect frame = r.sim().windowServer.window(*number)->bounds;
    // The word count was limited to 3 or 5 above, so this asks for 2 or 4 values, and the size
    // test below can rely on there being nothing in between.
    auto values = numbers(w, 1, w.size() - 1);
    if (!values) return "usage: window move LABEL X Y [WIDTH HEIGHT]";
    frame.x = (*values)[0];
    frame.y = (*values)[1];
    if (values->size() == 4) {
        frame.width = (*values)[2];
        frame.height = (*values)[3];
    }
    r.sim().windowServer.moveWindow(*number, frame);
    return "";
}

std::string windowRaise(ScenarioRunner& r, Desktop& d, const Words& w) {
    if (w.size() != 1) return "usage: window raise LABEL";
    std::string error;
    auto number = openWindow(r, d, w[0], error);
    if (!number) return error;
    r.sim().windowServer.raiseWindow(*number);
    return "";
}

std::string windowClose(ScenarioRunner& r, Desktop& d, const Words& w) {
    if (w.size() != 1) return "usage: window close LABEL";
    std::string error;
    auto number = openWindow(r, d, w[0], error);
    if (!number) return error;
    // The label stays in the table. It can be opened again, and "expect covered" still accepts it
    // as a known name.
    r.sim().windowServer.closeWindow(*number);
    return "";
}

std::string windowsUnavailable(ScenarioRunner& r, const Words& w) {
    auto v = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!v) return "usage: windows unavailable BOOL";
    // Only this flag changes. The windows and their labels stay as they are, so setting it back to
    // false needs no window to be reopened.
    r.sim().windowServer.listUnavailable = *v;
    return "";
}

std::string panelsBelowWindows(ScenarioRunner& r, const Words& w) {
    auto v = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!v) return "usage: panels below windows BOOL";
    r.sim().panels.setKeepsBelowWindows(*v);
    return "";
}

// --- Files and desktop pictures ---

std::string fileAdd(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: file add PATH";
    r.sim().workspace.files.insert(w[0]);
    return "";
}

std::string wallpaperSet(ScenarioRunner& r, const Words& w) {
    auto number = w.size() == 2 ? parseDisplay(w[0]) : std::nullopt;
    if (!number) return "usage: wallpaper set DISPLAY PATH";
    // Tested first so that no picture is stored for a display that does not exist. The path is not
    // compared with those given by "file add".
    if (!r.sim().windowServer.display(*number)) return "no display " + w[0];
    r.sim().workspace.desktopPictures[*number] = w[1];
    return "";
}

// --- What the timeline can print ---

std::string describePanel(const SimPanels::Record& p) {
    // Used by the dump and by failure messages. The picture and the notice title are added only
    // when the panel has them, as in "panel #12 level -1 picture /tmp/a.png".
    std::string out = "panel #" + std::to_string(p.number) + " level " + std::to_string(p.level);
    if (p.content.picture) out += " picture " + *p.content.picture;
    if (p.content.notice) out += " " + quoted(p.content.notice->title);
    return out;
}

std::string desktopDump(ScenarioRunner& r, Desktop& d, const Words& w) {
    if (!w.empty()) return "usage: desktop dump";
    SimPlatform& sim = r.sim();
    for (const ScreenInfo& s : sim.windowServer.screenList) {
        r.log() << "display " << (s.number ? std::to_string(*s.number) : "?") << " " << s.frame.x << ","
                << s.frame.y << " " << s.frame.width << "x" << s.frame.height << "\n";
    }
    for (const WindowInfo& win : sim.windowServer.windows()) {
        // The application's panels appear in the window list under their own numbers, so each
        // entry is first looked up among the panels. Without this they would be printed as
        // ordinary windows with no label.
        auto panel = sim.panels.all().find(win.number);
        if (panel != sim.panels.all().end()) {
            r.log() << "  " << describePanel(panel->second) << "\n";
            continue;
        }
        // "covered" is added when a panel covers this window, the same test the expectations use,
        // so a dump can be compared with a failed "expect covered".
        r.log() << "  window " << d.labelOf(win.number) << " (" << win.ownerName << ") layer " << win.layer
                << " " << win.bounds.x << "," << win.bounds.y << " " << win.bounds.width << "x"
                << win.bounds.height << (sim.panels.coverOf(win.number) ? " covered" : "") << "\n";
    }
    return "";
}

// --- Expectations ---

// Other applications' covered windows, by label, sorted.
std::vector<std::string> coveredWindows(ScenarioRunner& r, const Desktop& d) {
    std::vector<std::string> covered;
    for (const WindowInfo& win : r.sim().windowServer.windows()) {
        // The application's own windows are left out, which also keeps its panels from being
        // counted. A covered window without a label enters the list as "#" and its number, so it
        // is not silently dropped from the comparison.
        if (win.ownerPid != SimWorkspace::ownPid && r.sim().panels.coverOf(win.number))
            covered.push_back(d.labelOf(win.number));
    }
    std::sort(covered.begin(), covered.end());
    return covered;
}

// An empty list becomes "none", the word the timeline itself uses for it; "a" and "b" become "a
// b".
std::string joined(const std::vector<std::string>& labels) {
    std::string out;
    for (const auto& label : labels)
        out += (out.empty() ? "" : " ") + label;
    return out.empty() ? "none" : out;
}

std::string expectCovered(ScenarioRunner& r, Desktop& d, const Words& w) {
    if (w.empty()) return "usage: expect covered LABEL... | expect covered none";
    std::vector<std::string> expected;
    // "none" is a keyword only when it stands alone. Among other words it is taken as a label like
    // the rest.
    if (!(w.size() == 1 && w[0] == "none")) {
        for (const auto& label : w) {
            // Catches a mistyped label with a message of its own. The test does not ask whether
            // the window is still open, so the label of a closed one goes on to the comparison.
            if (!d.number(label)) return "no window " + label;
            expected.push_back(label);
        }
    }
    // Both lists are sorted, so the order in the timeline does not matter. The match is exact
    // otherwise: a further covered window fails the expectation, and so does a label written
    // twice.
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string> covered = coveredWindows(r, d);
    if (expected == covered) return "";
    return expectedSaw("covered " + joined(expected), joined(covered));
}

std::string expectWindow(ScenarioRunner& r, Desktop& d, const Words& w) {
    const char* usage = "usage: expect window LABEL covered [TITLE] | expect window LABEL uncovered";
    if (w.size() < 2 || w.size() > 3) return usage;
    std::string error;
    auto number = openWindow(r, d, w[0], error);
    if (!number) return error;
    const SimPanels::Record* cover = r.sim().panels.coverOf(*number);
    const std::string saw = cover ? "covered by " + describePanel(*cover) : "uncovered";
    // "uncovered" followed by a title is not handled here; it falls through to the next test,
    // which answers with the usage text.
    if (w[1] == "uncovered" && w.size() == 2) return cover ? expectedSaw("uncovered", saw) : "";
    if (w[1] != "covered") return usage;
    if (!cover) return expectedSaw("covered", saw);
    // With a title given, a cover that shows no notice fails just like one with a different title.
    // Without a title, being covered is enough.
    if (w.size() == 3 && (!cover->content.notice || cover->content.notice->title != w[2]))
        return expectedSaw("covered by " + quoted(w[2]), saw);
    return "";
}

// A word that is no display number and a number no display has give the same message. The error is
// written only when the result is null.
const ScreenInfo* displayOrFail(ScenarioRunner& r, const std::string& word, std::string& error) {
    auto number = parseDisplay(word);
    const ScreenInfo* screen = number ? r.sim().windowServer.display(*number) : nullptr;
    if (!screen) error = "no display " + word;
    return screen;
}

std::string expectDesktop(ScenarioRunner& r, const Words& w) {
    const char* usage = "usage: expect desktop DISPLAY none|iconsOnly|iconsAndWidgets [picture|plain]";
    if (w.size() < 2 || w.size() > 3) return usage;
    std::string error;
    const ScreenInfo* screen = displayOrFail(r, w[0], error);
    if (!screen) return error;
    std::vector<std::string> covers;
    for (const SimPanels::Record* p : r.sim().panels.onScreen(*screen)) {
        std::string kind;
        // A cover of the desktop is recognised by its level alone. Level -1 lies just under layer
        // 0, the default layer of "window open". Panels at levels other than these two, such as
        // backdrops, leave the kind empty and are skipped.
        if (p->level == -1) kind = "iconsAndWidgets";
        if (p->level == SimWindowServer::iconLevel) kind = "iconsOnly";
        if (kind.empty()) continue;
        covers.push_back(kind + " " + (p->content.picture ? "picture" : "plain"));
    }
    // No cover reads "none", one reads as its own text, for example "iconsOnly picture", and two
    // read "2 covers".
    const std::string saw = covers.empty()       ? "none"
                            : covers.size() == 1 ? covers.front()
                                                 : std::to_string(covers.size()) + " covers";
    if (w[1] == "none") return covers.empty() ? "" : expectedSaw("none", saw);
    if (w[1] != "iconsOnly" && w[1] != "iconsAndWidgets") return usage;
    if (w.size() == 3 && w[2] != "picture" && w[2] != "plain") return usage;
    // Exactly one cover must be there. The spaces in the prefix and suffix make whole words match:
    // "iconsOnly" accepts "iconsOnly picture" and "iconsOnly plain", while "iconsOnly plain"
    // rejects the first of them.
    if (covers.size() != 1 || !covers.front().starts_with(w[1] + " ") ||
        (w.size() == 3 && !covers.front().ends_with(" " + w[2]))) {
        return expectedSaw(w[1] + (w.size() == 3 ? " " + w[2] : ""), saw);
    }
    return "";
}

std::string expectBackdrop(ScenarioRunner& r, const Words& w) {
    auto on = w.size() == 2 ? parseBool(w[1]) : std::nullopt;
    if (!on) return "usage: expect backdrop DISPLAY on|off";
    std::string error;
    const ScreenInfo* screen = displayOrFail(r, w[0], error);
    if (!screen) return error;
    std::size_t count = 0;
    for (const SimPanels::Record* p : r.sim().panels.onScreen(*screen)) {
        // A backdrop is a panel one level above the wallpaper that has a picture. A panel at that
        // level without a picture does not count.
        if (p->level == SimWindowServer::wallpaperLevel + 1 && p->content.picture) ++count;
    }
    // "on" asks for exactly one, so two backdrops on the same display fail as well.
    if (count == (*on ? 1u : 0u)) return "";
    return expectedSaw(onOff(*on), count == 0 ? "off" : std::to_string(count) + " backdrops");
}

std::string expectPanels(ScenarioRunner& r, const Words& w) {
    auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
    if (!n) return "usage: expect panels N";
    const std::size_t shown = r.sim().panels.shown().size();
    // The count is converted to signed, not the expected number to unsigned, so a negative number
    // in the timeline simply never matches.
    if (static_cast<std::int64_t>(shown) == *n) return "";
    std::string list;
    // On a mismatch each shown panel is listed on a line of its own, so the message tells which
    // panel is too many.
    for (const SimPanels::Record* p : r.sim().panels.shown())
        list += "\n    " + describePanel(*p);
    return expectedSaw(w[0] + " panels", std::to_string(shown) + list);
}

std::string expectWallpaper(ScenarioRunner& r, const Words& w) {
    auto number = w.size() == 2 ? parseDisplay(w[0]) : std::nullopt;
    if (!number) return "usage: expect wallpaper DISPLAY PATH|none";
    auto current = r.sim().workspace.desktopPicture(*number);
    // "none" stands for a display without a picture and is compared as plain text with the word in
    // the timeline. Unlike "wallpaper set", this verb does not check that the display exists.
    const std::string saw = current ? *current : "none";
    return saw == w[1] ? "" : expectedSaw(w[1], saw);
}

} // namespace

// Makes one label table per call and shares it among the commands wrapped in with(). A new verb
// that takes or prints window labels must be wrapped with the same pointer; verbs that need no
// labels are registered directly.
void registerDesktopCommands(ScenarioRunner& runner) {
    auto desktop = std::make_shared<Desktop>();
    runner.addCommand("display add", displayAdd);
    runner.addCommand("display remove", displayRemove);
    runner.addCommand("display resize", displayResize);
    runner.addCommand("space change", spaceChange);
    runner.addCommand("app launch", appLaunch);
    runner.addCommand("app activate", appActivate);
    runner.addCommand("app quit", appQuit);
    runner.addCommand("window open", with(desktop, windowOpen));
    runner.addCommand("window move", with(desktop, windowMove));
    runner.addCommand("window raise", with(desktop, windowRaise));
    runner.addCommand("window close", with(desktop, windowClose));
    runner.addCommand("windows unavailable", windowsUnavailable);
    runner.addCommand("panels below windows", panelsBelowWindows);
    runner.addCommand("file add", fileAdd);
    runner.addCommand("wallpaper set", wallpaperSet);
    runner.addCommand("desktop dump", with(desktop, desktopDump));
    runner.addCommand("expect covered", with(desktop, expectCovered));
    runner.addCommand("expect window", with(desktop, expectWindow));
    runner.addCommand("expect desktop", expectDesktop);
    runner.addCommand("expect backdrop", expectBackdrop);
    runner.addCommand("expect panels", expectPanels);
    runner.addCommand("expect wallpaper", expectWallpaper);
}

} // namespace qc
