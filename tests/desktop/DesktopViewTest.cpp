// What a viewer of the shared screen and the user see of the running program on a desktop like a user's:
// a virtual X server, a window manager (openbox), a tray (trayer), a full-screen window standing in for
// the desktop and windows of another application. Everything is read from the root window's image, as
// a screen share reads it. Skipped, saying why, where one of those programs is missing.
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"
#include "XDisplayTools.h"

#include "adapters/qt/QtPaint.h"
#include "kit/Color.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// The screen as the root window's image: 0xRRGGBB per pixel.
class ScreenImage {
public:
    explicit ScreenImage(xcb_connection_t* c) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                              static_cast<std::uint16_t>(width_),
                                              static_cast<std::uint16_t>(height_), ~0u),
                                nullptr),
            &std::free);
        const auto count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < count * 4) return;
        pixels_.resize(count);
        std::memcpy(pixels_.data(), xcb_get_image_data(image.get()), count * 4);
        for (auto& p : pixels_)
            p &= 0xffffffu;
    }
    std::uint32_t at(int x, int y) const {
        if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0xffffffffu;
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(x)];
    }
    // The share of a box's pixels that are near black (no channel above 0x30).
    double darkShare(const Box& box) const {
        std::size_t dark = 0, all = 0;
        for (int y = box.y; y < box.y + box.height; y += 2) {
            for (int x = box.x; x < box.x + box.width; x += 2) {
                const std::uint32_t p = at(x, y);
                if (p == 0xffffffffu) continue;
                ++all;
                if (((p >> 16) & 0xff) <= 0x30 && ((p >> 8) & 0xff) <= 0x30 && (p & 0xff) <= 0x30) ++dark;
            }
        }
        return all ? static_cast<double>(dark) / static_cast<double>(all) : 1.0;
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// The structure events of the root's children, heard on a connection of the test's own from its making.
class RootEvents {
public:
    explicit RootEvents(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        std::free(
            xcb_request_check(c_, xcb_change_window_attributes_checked(c_, root, XCB_CW_EVENT_MASK, &mask)));
    }
    ~RootEvents() { xcb_disconnect(c_); }
    RootEvents(const RootEvents&) = delete;
    RootEvents& operator=(const RootEvents&) = delete;

    // Whether the window was restacked, moved or resized since.
    bool configured(xcb_window_t w) {
        while (Reply<xcb_generic_event_t> e{xcb_poll_for_event(c_), &std::free}) {
            if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
                reinterpret_cast<const xcb_configure_notify_event_t*>(e.get())->window == w)
                seen_.push_back(w);
        }
        return std::find(seen_.begin(), seen_.end(), w) != seen_.end();
    }

private:
    xcb_connection_t* c_;
    std::vector<xcb_window_t> seen_;
};

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int ca = static_cast<int>((a >> shift) & 0xff);
        const int cb = static_cast<int>((b >> shift) & 0xff);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

class DesktopView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { screen = std::make_unique<VirtualDisplay>(); }
    static void TearDownTestSuite() { screen.reset(); }

    void SetUp() override {
        if (!screen->problem().empty()) GTEST_SKIP() << "no virtual display: " << screen->problem();
        for (const char* tool : {"openbox", "trayer", "xdotool"}) {
            if (onPath(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        }
        // Short: the program's socket lives in it, and a socket's path has room for 107 bytes.
        static int made = 0;
        home = fs::temp_directory_path() /
               ("qc-view-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        fs::remove_all(home);
        fs::create_directories(home / "config" / "quietcurtain");
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
        probe = xcb_connect(screen->display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(probe));
        pidAtom = atom("_NET_WM_PID");
        nameAtom = atom("_NET_WM_NAME");
    }
    void TearDown() override {
        // The program first, then what it covered and the window manager.
        program.reset();
        tray.reset();
        windows.clear();
        manager.reset();
        if (probe) xcb_disconnect(probe);
        if (!home.empty()) fs::remove_all(home);
    }

    std::vector<std::string> environment() const { return programEnvironment(screen->display(), home); }

    // The desktop of the trial: a desktop window, three windows of another application, the window
    // manager (started after the windows, so that it frames every one of them).
    void startDesktop() {
        windows.push_back(std::make_unique<TestWindows>(
            screen->display(), std::vector<std::string>{"--type", "desktop", "--class", "Desk", "--color",
                                                        "3a6ea5", "0,0,1280,800"}));
        windows.push_back(std::make_unique<TestWindows>(
            screen->display(), std::vector<std::string>{"--color", "ff0000", "100,150,400,250"}));
        windows.push_back(std::make_unique<TestWindows>(
            screen->display(), std::vector<std::string>{"--color", "00c000", "620,150,400,250"}));
        windows.push_back(std::make_unique<TestWindows>(
            screen->display(), std::vector<std::string>{"--color", "ffff00", "300,480,500,200"}));
        for (const auto& w : windows)
            ASSERT_TRUE(w->ready()) << w->output();
        manager = std::make_unique<ChildProcess>(
            onPath("openbox"), std::vector<std::string>{"--sm-disable"},
            std::vector<std::string>{"DISPLAY=" + screen->display(), "HOME=" + home.string()}, false);
        ASSERT_TRUE(waitUntil([&] {
            return topLevelOf(windows[1]->windows()[0]) != windows[1]->windows()[0] &&
                   topLevelOf(windows[3]->windows()[0]) != windows[3]->windows()[0];
        })) << "openbox frames the windows";
    }
    void startTray() {
        tray = std::make_unique<ChildProcess>(
            onPath("trayer"),
            std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "24", "--SetDockType", "true"},
            std::vector<std::string>{"DISPLAY=" + screen->display(), "HOME=" + home.string()}, false);
        ASSERT_TRUE(waitUntil([&] { return trayOwner() != XCB_WINDOW_NONE; })) << "trayer takes the tray";
    }
    void startProgram() {
        program = std::make_unique<ChildProcess>(QC_PROGRAM, std::vector<std::string>{}, environment());
        ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
    }

    xcb_atom_t atom(const char* name) { return internAtom(probe, name); }
    xcb_window_t trayOwner() { return selectionOwner(probe, "_NET_SYSTEM_TRAY_S0"); }
    xcb_window_t topLevelOf(xcb_window_t w) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root;
        for (int depth = 0; depth < 8; ++depth) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(probe, xcb_query_tree(probe, w), nullptr),
                                               &std::free);
            if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) return w;
            w = tree->parent;
        }
        return w;
    }
    std::vector<xcb_window_t> children(xcb_window_t w) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(probe, xcb_query_tree(probe, w), nullptr),
                                           &std::free);
        if (!tree) return {};
        const xcb_window_t* list = xcb_query_tree_children(tree.get());
        return {list, list + xcb_query_tree_children_length(tree.get())};
    }
    bool viewable(xcb_window_t w) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(probe, xcb_get_window_attributes(probe, w), nullptr), &std::free);
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    bool overrideRedirect(xcb_window_t w) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(probe, xcb_get_window_attributes(probe, w), nullptr), &std::free);
        return a && a->override_redirect;
    }
    std::optional<Box> boxOf(xcb_window_t w) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root;
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(probe, xcb_get_geometry(probe, w), nullptr),
                                          &std::free);
        Reply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(probe, xcb_translate_coordinates(probe, w, root, 0, 0), nullptr),
            &std::free);
        if (!g || !at) return std::nullopt;
        return Box{at->dst_x, at->dst_y, g->width, g->height};
    }
    std::optional<std::uint32_t> pidOf(xcb_window_t w) {
        Reply<xcb_get_property_reply_t> p(
            xcb_get_property_reply(probe, xcb_get_property(probe, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &std::free);
        if (!p || p->format != 32 || xcb_get_property_value_length(p.get()) < 4) return std::nullopt;
        std::uint32_t pid = 0;
        std::memcpy(&pid, xcb_get_property_value(p.get()), 4);
        return pid;
    }
    std::string titleOf(xcb_window_t w) {
        Reply<xcb_get_property_reply_t> p(
            xcb_get_property_reply(probe, xcb_get_property(probe, 0, w, nameAtom, XCB_ATOM_ANY, 0, 256),
                                   nullptr),
            &std::free);
        if (!p || p->format != 8) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(p.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(p.get())));
    }
    // The viewable windows of the program under `under` (the root, the tray), found at any depth.
    void programWindows(xcb_window_t under, std::vector<xcb_window_t>& into, int depth = 0) {
        for (xcb_window_t w : children(under)) {
            if (!viewable(w)) continue;
            if (pidOf(w) == static_cast<std::uint32_t>(program->pid())) into.push_back(w);
            if (depth < 8) programWindows(w, into, depth + 1);
        }
    }
    // The program's shown window with this title that the window manager manages (not a panel: those
    // are override-redirect and may carry the program's name too); its largest, where several do.
    struct Shown {
        xcb_window_t id = XCB_WINDOW_NONE;
        Box box;
    };
    std::optional<Shown> shownWindow(const std::string& title) {
        std::vector<xcb_window_t> found;
        programWindows(xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root, found);
        std::optional<Shown> best;
        for (xcb_window_t w : found) {
            if (titleOf(w) != title || overrideRedirect(w)) continue;
            auto box = boxOf(w);
            if (box && box->width >= 100 && box->height >= 100 &&
                (!best || box->width * box->height > best->box.width * best->box.height))
                best = Shown{w, *box};
        }
        return best;
    }
    // The tray icon, where it shows: the program's small window embedded in another (the tray's), drawn
    // (the shield's ink shows).
    std::optional<Box> trayIcon() {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root;
        std::vector<xcb_window_t> found;
        programWindows(root, found);
        for (xcb_window_t w : found) {
            auto box = boxOf(w);
            if (!box || box->width < 8 || box->height < 8 || box->width > 64 || box->height > 64) continue;
            if (topLevelOf(w) == w) continue;
            if (ScreenImage(probe).darkShare(*box) > 0.02) return box;
        }
        return std::nullopt;
    }

    bool xdotool(const std::vector<std::string>& args) {
        auto status = runToEnd(onPath("xdotool"), args, {"DISPLAY=" + screen->display()}, 15s);
        return status && *status == 0;
    }
    // Asks again until done() holds; false when twenty seconds pass first.
    static bool waitUntil(const std::function<bool()>& done) {
        return waitFor(
            done, [] { ::poll(nullptr, 0, 50); }, -1, 20s);
    }
    // Waits until every point shows what its check wants; false (naming what the screen shows at the
    // first point that does not) when twenty seconds pass first.
    struct Expect {
        std::string what;
        int x, y;
        std::function<bool(std::uint32_t)> shows;
    };
    ::testing::AssertionResult screenShows(const std::vector<Expect>& expected) {
        std::string last;
        const bool met = waitUntil([&] {
            const ScreenImage shot(probe);
            for (const auto& e : expected) {
                const std::uint32_t p = shot.at(e.x, e.y);
                if (!e.shows(p)) {
                    std::ostringstream text;
                    text << e.what << " at " << e.x << "," << e.y << " shows " << std::hex << p;
                    last = text.str();
                    return false;
                }
            }
            return true;
        });
        if (met) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << last;
    }
    static std::function<bool(std::uint32_t)> is(std::uint32_t colour) {
        return [colour](std::uint32_t p) { return p == colour; };
    }
    static std::function<bool(std::uint32_t)> isNot(std::uint32_t colour) {
        return [colour](std::uint32_t p) { return p != colour && p != 0xffffffffu; };
    }
    // The studio picture as the backdrop draws it on this screen, read at a point.
    static std::function<bool(std::uint32_t)> backdropAt(int x, int y) {
        static const QImage picture = [] {
            QImage source(QStringLiteral(QC_SOURCE_DIR "/resources/StudioDark.jpg"));
            return source.scaled(1280, 800, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        }();
        const int dx = (picture.width() - 1280) / 2;
        const int dy = (picture.height() - 800) / 2;
        const std::uint32_t expected = picture.pixel(x + dx, y + dy) & 0xffffffu;
        return [expected](std::uint32_t p) { return near(p, expected, 24); };
    }

    static std::unique_ptr<VirtualDisplay> screen;
    fs::path home;
    xcb_connection_t* probe = nullptr;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
    xcb_atom_t nameAtom = XCB_ATOM_NONE;
    std::vector<std::unique_ptr<TestWindows>> windows;
    std::unique_ptr<ChildProcess> manager;
    std::unique_ptr<ChildProcess> tray;
    std::unique_ptr<ChildProcess> program;
};

std::unique_ptr<VirtualDisplay> DesktopView::screen;

constexpr std::uint32_t desk = 0x3a6ea5, red = 0xff0000, yellow = 0xffff00;

std::uint32_t cardColour() {
    return toQColor(Color::windowBackground, Appearance::light).rgb() & 0xffffffu;
}

// With the default settings, Privacy Mode shows a viewer the studio backdrop where the desktop shows, a
// card over another window (its title bar too) and the front window itself, also while the user opens
// the settings window and the popover, closes them with their keys and switches several times; switched
// off, the screen is as it was. The session prints nothing on the side.
TEST_F(DesktopView, PrivacyModeShowsTheBackdropTheCardsAndTheFrontWindow) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startTray());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const xcb_window_t redFrame = topLevelOf(windows[1]->windows()[0]);
    const auto redBox = boxOf(redFrame);
    ASSERT_TRUE(redBox);
    const auto redClient = boxOf(windows[1]->windows()[0]);
    ASSERT_TRUE(redClient);
    const int titleY = redBox->y + 4; // the frame's title bar, above the client
    ASSERT_LT(titleY, redClient->y);
    const Expect deskShows{"the desktop", 40, 760, is(desk)};
    const Expect redShows{"the red window", 150, 200, is(red)};
    const Expect redTitleShows{"the red window's title bar", redBox->x + 60, titleY, isNot(cardColour())};
    const Expect backdrop{"the backdrop", 40, 760, backdropAt(40, 760)};
    const Expect redCard{"the red window's card", 150, 200, is(cardColour())};
    const Expect redTitleCard{"the card over the red title bar", redBox->x + 60, titleY, is(cardColour())};
    const Expect yellowShows{"the front window", 550, 640, is(yellow)};
    ASSERT_TRUE(screenShows({deskShows, redShows, redTitleShows}));

    // Privacy Mode on and off, by the hot key, several times, the yellow window in front (the popover
    // that opens a moment after the launch goes with the focus).
    ASSERT_TRUE(waitUntil([&] { return shownWindow("Quietcurtain").has_value(); }));
    const std::string front = std::to_string(windows[3]->windows()[0]);
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", front}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow("Quietcurtain"); }));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", front}));
        ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
        EXPECT_TRUE(screenShows({backdrop, redCard, redTitleCard, yellowShows}));
        ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
        EXPECT_TRUE(screenShows({deskShows, redShows, redTitleShows, yellowShows}));
    }

    ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
    ASSERT_TRUE(screenShows({backdrop, redCard, redTitleCard}));
    // Launched again, the program brings its settings window forward: its own content shows, and
    // Control-W closes it.
    ChildProcess again(QC_PROGRAM, {}, environment());
    EXPECT_EQ(again.waitForExit(20s), 0) << again.output() << program->output();
    std::optional<Shown> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = shownWindow("Quietcurtain Preferences")).has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return ScreenImage(probe).darkShare(settings->box) < 0.05; }))
        << "the settings window is drawn; dark share " << ScreenImage(probe).darkShare(settings->box);
    EXPECT_TRUE(screenShows({backdrop}));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(settings->id)}));
    ASSERT_TRUE(xdotool({"key", "ctrl+w"}));
    EXPECT_TRUE(waitUntil([&] { return !shownWindow("Quietcurtain Preferences"); })) << "Control-W closes it";
    EXPECT_TRUE(screenShows({backdrop, redCard, redTitleCard}));

    // The popover from the tray icon: its own content shows, and Escape closes it.
    std::optional<Box> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIcon()).has_value(); }));
    ASSERT_TRUE(xdotool(
        {"mousemove", std::to_string(icon->centreX()), std::to_string(icon->centreY()), "click", "1"}));
    std::optional<Shown> popover;
    ASSERT_TRUE(waitUntil([&] { return (popover = shownWindow("Quietcurtain")).has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return ScreenImage(probe).darkShare(popover->box) < 0.05; }))
        << "the popover is drawn; dark share " << ScreenImage(probe).darkShare(popover->box);
    EXPECT_TRUE(screenShows({backdrop, redCard, redTitleCard}));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(popover->id)}));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !shownWindow("Quietcurtain"); })) << "Escape closes the popover";

    ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
    EXPECT_TRUE(screenShows({deskShows, redShows, redTitleShows}));
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
    // Only the start-up marks the test asked for, and the one line saying that this desktop has no
    // calendar service (the test starts none).
    std::istringstream lines(program->output());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("quietcurtain: launched ") || line.starts_with("quietcurtain: shown ") ||
                    line.starts_with("quietcurtain: the calendar service does not answer"))
            << line;
    }
}

// A click on the desktop makes the window manager raise the desktop window within its layer, in front
// of the windows it does not manage: the covers of the desktop (the studio backdrop by default, the
// plain cover with the backdrop off) are put back in front of it and stay.
TEST_F(DesktopView, ClicksOnTheDesktopLeaveItCovered) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    const xcb_window_t deskFrame = topLevelOf(windows[0]->windows()[0]);
    struct Case {
        std::string name;
        nlohmann::json defaults;
        Expect covered;
    };
    const std::vector<Case> cases{
        {"default settings", nlohmann::json::object(), {"the backdrop", 40, 760, backdropAt(40, 760)}},
        {"the backdrop off", {{"changeWallpaper", false}}, {"the desktop cover", 40, 760, is(cardColour())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(home / "config" / "quietcurtain" / "defaults.json") << c.defaults.dump();
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
        ASSERT_TRUE(screenShows({c.covered}));
        RootEvents restacks(screen->display());
        ASSERT_TRUE(xdotool({"mousemove", "40", "760", "click", "--repeat", "2", "1"}));
        EXPECT_TRUE(waitUntil([&] { return restacks.configured(deskFrame); }))
            << "the window manager raises the desktop window";
        EXPECT_TRUE(screenShows({c.covered}));
        program->signal(SIGTERM);
        EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
    }
}

// Ctrl+H hides the program's windows; the tray icon and the covers stay.
TEST_F(DesktopView, HidingTheProgramKeepsTheTrayIconAndTheCovers) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startTray());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }));
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
    const Expect redCard{"the red window's card", 150, 200, is(cardColour())};
    ASSERT_TRUE(screenShows({redCard}));

    // The popover opened after the launch, with the keyboard.
    std::optional<Shown> popover;
    ASSERT_TRUE(waitUntil([&] { return (popover = shownWindow("Quietcurtain")).has_value(); }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(popover->id)}));
    ASSERT_TRUE(xdotool({"key", "ctrl+h"}));
    EXPECT_TRUE(waitUntil([&] { return !shownWindow("Quietcurtain"); })) << "the popover is hidden";
    EXPECT_TRUE(screenShows({redCard})) << "the covers stay";
    EXPECT_TRUE(waitUntil([&] { return trayIcon().has_value(); })) << "the tray icon stays";
}

// A tray that starts after the program (a login item started before the panel) gets the icon, and a
// click on it opens the popover.
TEST_F(DesktopView, TheTrayIconAppearsWhenATrayStartsAfterTheProgram) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(startTray());
    std::optional<Box> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIcon()).has_value(); })) << "the icon shows in the tray";
    ASSERT_TRUE(xdotool(
        {"mousemove", std::to_string(icon->centreX()), std::to_string(icon->centreY()), "click", "1"}));
    EXPECT_TRUE(waitUntil([&] { return shownWindow("Quietcurtain").has_value(); }))
        << "a click on it opens the popover";
}

} // namespace
} // namespace qc::test
