// The running program's ports on a virtual X server the test starts: with Privacy Mode and Present Mode
// on, another application's window (the helper program's) is covered on screen, the cover standing
// directly in front of it and the desktop's own panels directly in front of the desktop window; the
// screen shows the window again once Privacy Mode is off. Pixels are read back from the server.
#include "ChildProcess.h"
#include "QtOnVirtualDisplay.h"
#include "XDisplayTools.h"

#include "adapters/qt/QtPaint.h"
#include "adapters/qt/QtPanels.h"
#include "adapters/qt/QtShell.h"
#include "adapters/x11/X11Desktop.h"
#include "adapters/x11/X11Panels.h"
#include "adapters/x11/X11WindowList.h"
#include "adapters/x11/XcbConnection.h"
#include "app/Composition.h"
#include "app/desktop/DesktopPlatform.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Color.h"
#include "protections/SanitizerHUD.h"
#include "protections/StudioBackdrop.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

class X11Covers : public QtOnVirtualDisplay {
protected:
    static void SetUpTestSuite() { startDisplayAndApplication("qc-x11-covers-"); }

    // The root's children, bottom to top.
    std::vector<xcb_window_t> stacking() {
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(probe, xcb_query_tree(probe, root->root), nullptr), &std::free);
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }
    // Where each window lies in the stacking, bottom first; -1 for one not there.
    std::vector<std::ptrdiff_t> positions(const std::vector<xcb_window_t>& windows) {
        const std::vector<xcb_window_t> order = stacking();
        std::vector<std::ptrdiff_t> out;
        for (xcb_window_t w : windows) {
            auto it = std::find(order.begin(), order.end(), w);
            out.push_back(it == order.end() ? -1 : it - order.begin());
        }
        return out;
    }
    // Panels drawn by Qt and stacked by X11 on Qt's own connection, as the program makes them; no panels
    // where that connection cannot be borrowed.
    struct StackedPanels {
        std::unique_ptr<XcbConnection> connection = XcbConnection::borrow(
            qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
        QtPanels drawing;
        std::unique_ptr<X11Panels> panels;
        StackedPanels() {
            drawing.leaveStacking();
            if (connection) panels = std::make_unique<X11Panels>(*connection, drawing);
        }
        // A round trip on the panels' connection: the server has done what was asked on it before.
        void settle() const {
            std::free(xcb_get_input_focus_reply(connection->get(), xcb_get_input_focus(connection->get()),
                                                nullptr));
        }
    };

    bool viewable(xcb_window_t w) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(probe, xcb_get_window_attributes(probe, w), nullptr), &std::free);
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
};

TEST_F(X11Covers, PresentModeCoversAnotherApplicationsWindowOnScreenUntilPrivacyModeEnds) {
    TestWindows desk(screen->display(),
                     {"--type", "desktop", "--class", "Desk", "--color", "00ff00", "0,0,1280,800"});
    TestWindows other(screen->display(), {"--color", "ff0000", "200,150,400,300"});
    ASSERT_TRUE(desk.ready() && other.ready()) << desk.output() << other.output();
    constexpr std::uint32_t red = 0xff0000;
    // Inside the window's four corners, away from the card's notice in the middle.
    const std::vector<std::pair<int, int>> inside{{205, 155}, {594, 155}, {205, 444}, {594, 444}};
    const auto showsEverywhere = [&](std::uint32_t colour) {
        return std::all_of(inside.begin(), inside.end(),
                           [&](auto p) { return screenPixel(probe, p.first, p.second) == colour; });
    };
    ASSERT_TRUE(showsEverywhere(red));

    DesktopPlatform desktop((home / "config").string());
    Services services(desktop.platform());
    Composition::registerServices(services);
    const std::uint32_t cover = toQColor(Color::windowBackground, Appearance::light).rgb() & 0xffffffu;
    ASSERT_NE(cover, red);

    AppState::shared().isPrivacyActive = true;
    EXPECT_TRUE(waitFor([&] { return showsEverywhere(cover); }, pump))
        << std::hex << "the screen shows " << screenPixel(probe, 205, 155) << " where the cover is " << cover;

    // The cover stands directly in front of the window, this program's other panels between the desktop
    // window and the other application's window; every panel is override-redirect and lets clicks through.
    const std::vector<xcb_window_t> order = stacking();
    const auto at = [&](xcb_window_t w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    const auto window = at(other.windows()[0]);
    ASSERT_LT(window + 1, static_cast<std::ptrdiff_t>(order.size()));
    const xcb_window_t coverWindow = order[static_cast<std::size_t>(window + 1)];
    std::vector<xcb_window_t> panels{coverWindow};
    for (std::ptrdiff_t i = 0; i < window; ++i) {
        const xcb_window_t w = order[static_cast<std::size_t>(i)];
        if (w != desk.windows()[0] && viewable(w)) {
            EXPECT_GT(i, at(desk.windows()[0]))
                << "a panel of the desktop lies in front of the desktop window";
            panels.push_back(w);
        }
    }
    for (xcb_window_t w : panels) {
        SCOPED_TRACE(w);
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(probe, xcb_get_window_attributes(probe, w), nullptr), &std::free);
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->override_redirect);
        Reply<xcb_shape_get_rectangles_reply_t> input(
            xcb_shape_get_rectangles_reply(probe, xcb_shape_get_rectangles(probe, w, XCB_SHAPE_SK_INPUT),
                                           nullptr),
            &std::free);
        ASSERT_TRUE(input);
        EXPECT_EQ(input->rectangles_len, 0) << "a click reaches the window behind";
    }

    AppState::shared().isPrivacyActive = false;
    EXPECT_TRUE(waitFor([&] { return showsEverywhere(red); }, pump))
        << std::hex << "the screen shows " << screenPixel(probe, 205, 155);
}

// The window list takes the program's own panels as shown while they are, asking only where they stand:
// it reads the same list as one that asks every window, with one request fewer per panel shown.
TEST_F(X11Covers, TheWindowListAsksOnlyWhereTheProgramsShownPanelsStand) {
    TestWindows other(screen->display(), {"200,150,400,300", "700,200,300,200"});
    ASSERT_TRUE(other.ready()) << other.output();
    DesktopPlatform desktop((home / "config").string());
    Services services(desktop.platform());
    Composition::registerServices(services);
    ASSERT_NE(desktop.x11Desktop(), nullptr);
    const X11Panels& panels = desktop.x11Desktop()->x11Panels();

    auto own = XcbConnection::open(screen->display());
    ASSERT_TRUE(own);
    X11WindowList told(*own);
    told.knowOwnPanels([&](xcb_window_t w) { return panels.isShownPanel(w); });
    const X11WindowList asking(*own);
    std::vector<X11Window> toldList, askedList;
    const auto panelsListed = [&] {
        return std::count_if(toldList.begin(), toldList.end(),
                             [&](const X11Window& w) { return panels.isShownPanel(w.id); });
    };
    const auto compare = [&] {
        // Each read once first, so that what windows keep is known to both.
        ASSERT_TRUE(told.read(toldList));
        ASSERT_TRUE(asking.read(askedList));
        const unsigned toldRequests = requestsSentBy(own->get(), [&] { ASSERT_TRUE(told.read(toldList)); });
        const unsigned askedRequests =
            requestsSentBy(own->get(), [&] { ASSERT_TRUE(asking.read(askedList)); });
        ASSERT_EQ(toldList.size(), askedList.size());
        for (std::size_t i = 0; i < toldList.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(toldList[i].id, askedList[i].id);
            EXPECT_EQ(toldList[i].bounds, askedList[i].bounds);
            EXPECT_EQ(toldList[i].overrideRedirect, askedList[i].overrideRedirect);
            EXPECT_EQ(toldList[i].pid, askedList[i].pid);
            EXPECT_EQ(toldList[i].layer, askedList[i].layer);
        }
        EXPECT_EQ(askedRequests - toldRequests, static_cast<unsigned>(panelsListed()));
    };

    AppState::shared().isPrivacyActive = true;
    ASSERT_TRUE(waitFor(
        [&] {
            pump();
            return told.read(toldList) && panelsListed() >= 2;
        },
        pump));
    compare();

    // Hidden, they are windows like any other again, and not listed.
    AppState::shared().isPrivacyActive = false;
    ASSERT_TRUE(waitFor(
        [&] {
            pump();
            return told.read(toldList) && panelsListed() == 0;
        },
        pump));
    compare();
    EXPECT_TRUE(std::none_of(toldList.begin(), toldList.end(),
                             [](const X11Window& w) { return w.pid == ::getpid(); }));
}

TEST_F(X11Covers, PanelsKeepTheirPlacesAgainstTheDesktopTheirWindowsAndEachOther) {
    TestWindows desk(screen->display(), {"--type", "desktop", "--class", "Desk", "0,0,1280,800"});
    TestWindows other(screen->display(), {"100,100,300,200", "500,100,300,200"});
    ASSERT_TRUE(desk.ready() && other.ready()) << desk.output() << other.output();
    StackedPanels stacked;
    ASSERT_TRUE(stacked.panels);
    X11Panels& panels = *stacked.panels;
    const auto make = [&](int level) {
        auto panel = panels.makePanel(PanelStyle{.level = level}, PanelContent{});
        panel->setFrame(ScreenRect{0, 0, 100, 100}, false);
        return panel;
    };
    auto notice = make(25);
    auto cover = make(-10);
    auto backdrop = make(-19);
    auto mask = make(0);
    notice->orderFront();
    cover->orderFront();
    backdrop->orderFront(); // ordered last, still behind the cover: its level is lower
    mask->orderAbove(other.windows()[0]);
    const auto bottomToTop = [&] {
        // A round trip on the panels' connection: the server has done what they asked before the probe looks.
        stacked.settle();
        return positions({desk.windows()[0], backdrop->windowNumber(), cover->windowNumber(),
                          other.windows()[0], mask->windowNumber(), other.windows()[1],
                          notice->windowNumber()});
    };
    auto places = bottomToTop();
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()) && places.front() >= 0)
        << testing::PrintToString(places);
    EXPECT_EQ(places[4], places[3] + 1) << "the mask stands directly in front of its window";
    EXPECT_EQ(places[1], places[0] + 1) << "the backdrop stands directly in front of the desktop window";

    // A new level may give the panel a new window; it keeps its place and its ways.
    mask->setLevel(3);
    places = bottomToTop();
    EXPECT_EQ(places[4], places[3] + 1) << testing::PrintToString(places);
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(probe, xcb_get_window_attributes(probe, mask->windowNumber()),
                                        nullptr),
        &std::free);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->override_redirect);
}

// The shell's activation and hiding deal with the application's own windows only: a full-screen panel
// of the desktop's band is never brought in front of every window (where it would hide them all), and
// stays on screen while the application is hidden.
TEST_F(X11Covers, ActivatingOrHidingTheApplicationLeavesThePanelsWhereTheyAre) {
    TestWindows desk(screen->display(), {"--type", "desktop", "--class", "Desk", "0,0,1280,800"});
    TestWindows other(screen->display(), {"--color", "ff0000", "200,150,400,300"});
    ASSERT_TRUE(desk.ready() && other.ready()) << desk.output() << other.output();
    StackedPanels stacked;
    ASSERT_TRUE(stacked.panels);
    X11Panels& panels = *stacked.panels;
    const PanelColor grey = PanelColor::gray(0.2);
    auto backdrop =
        panels.makePanel(PanelStyle{.level = -19}, PanelContent{grey, std::nullopt, std::nullopt});
    backdrop->setFrame(ScreenRect{0, 0, 1280, 800}, false);
    backdrop->orderFront();
    const auto redShows = [&] { return screenPixel(probe, 400, 300) == 0xff0000u; };
    const auto backdropShows = [&] { return screenPixel(probe, 100, 700) == 0x333333u; };
    ASSERT_TRUE(waitFor([&] { return redShows() && backdropShows(); }, pump))
        << std::hex << screenPixel(probe, 400, 300) << " " << screenPixel(probe, 100, 700);

    QtShell shell;
    shell.activate();
    shell.sendAction(ShellActions::hide);
    // Whatever the shell asked of the server has been done once a round trip on its connection returns.
    stacked.settle();
    pump();
    EXPECT_TRUE(redShows()) << std::hex << "the window shows " << screenPixel(probe, 400, 300);
    EXPECT_TRUE(backdropShows()) << std::hex << "the desktop shows " << screenPixel(probe, 100, 700);
    const auto places = positions({desk.windows()[0], backdrop->windowNumber(), other.windows()[0]});
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()) && places.front() >= 0)
        << testing::PrintToString(places);
}

// The studio picture is drawn into the window's backing store and the program lets its own copy go; a
// window that goes over the picture and away again finds it redrawn from the backing store, with nothing
// read again.
TEST_F(X11Covers, ThePictureShowsAgainAfterAWindowWentOverItThoughTheProgramLetItsCopyGo) {
    StackedPanels stacked;
    ASSERT_TRUE(stacked.panels);
    auto backdrop = stacked.panels->makePanel(PanelStyle{.level = -19, .hasShadow = false},
                                              StudioBackdrop::pictureContent());
    backdrop->setFrame(ScreenRect{0, 0, 1280, 800}, false);
    backdrop->orderFront();
    PanelPictures reference;
    const QImage expected = reference.drawnAt(StudioBackdrop::pictureName, QSize(1280, 800), Qt::black);
    ASSERT_FALSE(expected.isNull());
    const auto pictureShows = [&] {
        return screenPixel(probe, 640, 360) == (expected.pixel(640, 360) & 0xFFFFFFu) &&
               screenPixel(probe, 100, 700) == (expected.pixel(100, 700) & 0xFFFFFFu);
    };
    PanelPictures& pictures = stacked.drawing.pictures();
    ASSERT_TRUE(waitFor([&] { return pictureShows() && pictures.kept() == 0; }, pump))
        << std::hex << screenPixel(probe, 640, 360) << " " << (expected.pixel(640, 360) & 0xFFFFFFu)
        << std::dec << ", copies kept: " << pictures.kept();
    const std::size_t read = pictures.decodes();
    {
        TestWindows over(screen->display(), {"--color", "ff0000", "400,200,500,400"});
        ASSERT_TRUE(over.ready()) << over.output();
        ASSERT_TRUE(waitFor([&] { return screenPixel(probe, 640, 360) == 0xff0000u; }, pump));
    }
    EXPECT_TRUE(waitFor(pictureShows, pump))
        << std::hex << "the screen shows " << screenPixel(probe, 640, 360);
    EXPECT_EQ(pictures.decodes(), read) << "an expose is served from the backing store";
    EXPECT_EQ(pictures.kept(), 0U);
}

// A window manager frames its clients and publishes the stacking: the list comes from it, a client's
// bounds are its frame's, and the cover stands directly in front of the frame, title bar included. Skipped
// where no window manager of the kind is installed (openbox; the other tests need none).
TEST_F(X11Covers, UnderAWindowManagerTheCoverStandsInFrontOfTheFrame) {
    const std::string openbox = onPath("openbox");
    if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";
    // The window is there before the window manager, which takes over the windows it finds when it
    // starts (one mapped while it starts may be left unmanaged).
    TestWindows other(screen->display(), {"--color", "ff0000", "200,150,400,300"});
    ASSERT_TRUE(other.ready()) << other.output();
    ChildProcess manager(openbox, {"--sm-disable"},
                         {"DISPLAY=" + screen->display(), "HOME=" + home.string()});
    auto connection = XcbConnection::open(screen->display());
    ASSERT_TRUE(connection);
    const auto roundTrip = [&] {
        std::free(
            xcb_get_input_focus_reply(connection->get(), xcb_get_input_focus(connection->get()), nullptr));
    };
    const xcb_window_t client = other.windows()[0];
    // Managed: framed, and in the stacking list the window manager publishes.
    const X11WindowList managed(*connection);
    std::vector<X11Window> seen;
    const auto isManaged = [&] {
        return connection->topLevelOf(client) != client && managed.read(seen) &&
               std::any_of(seen.begin(), seen.end(), [&](const X11Window& w) { return w.id == client; });
    };
    ASSERT_TRUE(waitFor(isManaged, roundTrip)) << manager.output();

    DesktopPlatform desktop((home / "config-wm").string());
    Services services(desktop.platform());
    Composition::registerServices(services);
    std::vector<WindowInfo> list;
    ASSERT_TRUE(desktop.platform().windowServer.readOnScreenWindows(list, true));
    auto listed =
        std::find_if(list.begin(), list.end(), [&](const WindowInfo& w) { return w.number == client; });
    ASSERT_NE(listed, list.end());
    EXPECT_EQ(listed->ownerPid, other.pid());

    // On the blur list, so that it is covered even when the window manager makes it the active window.
    std::vector<AppBlurRule> rules = AppState::shared().appBlurRules();
    rules.push_back(AppBlurRule{"QcTestWindows", "Test windows", "lock.fill"});
    AppState::shared().appBlurRules = rules;
    AppState::shared().isPrivacyActive = true;
    const auto frame = connection->topLevelOf(client);
    ASSERT_TRUE(frame);
    Reply<xcb_get_geometry_reply_t> box(
        xcb_get_geometry_reply(probe, xcb_get_geometry(probe, *frame), nullptr), &std::free);
    ASSERT_TRUE(box);
    EXPECT_EQ(listed->bounds.x, box->x);
    EXPECT_EQ(listed->bounds.y, box->y);
    EXPECT_EQ(listed->bounds.width, box->width + 2 * box->border_width);
    EXPECT_EQ(listed->bounds.height, box->height + 2 * box->border_width);

    const std::uint32_t cover = toQColor(Color::windowBackground, Appearance::light).rgb() & 0xffffffu;
    // The title bar (the frame's top edge, above the client) and the client area, away from the card's
    // notice in the middle.
    const std::vector<std::pair<int, int>> covered{{box->x + 8, box->y + 4}, {220, 430}};
    for (const auto& [x, y] : covered) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_TRUE(waitFor([&] { return screenPixel(probe, x, y) == cover; }, pump))
            << std::hex << "the screen shows " << screenPixel(probe, x, y);
    }
    const std::vector<xcb_window_t> order = stacking();
    auto at = std::find(order.begin(), order.end(), *frame);
    ASSERT_NE(at, order.end());
    ASSERT_NE(at + 1, order.end());
    EXPECT_TRUE(viewable(*(at + 1)));
    EXPECT_EQ(managed.pidOf(*(at + 1)), ::getpid()) << "the cover lies directly in front of the frame";
    // The window list shows it there too, so that the next pass finds it in place and leaves it.
    ASSERT_TRUE(desktop.platform().windowServer.readOnScreenWindows(list, true));
    listed = std::find_if(list.begin(), list.end(), [&](const WindowInfo& w) { return w.number == client; });
    ASSERT_NE(listed, list.end());
    ASSERT_NE(listed, list.begin());
    EXPECT_EQ((listed - 1)->ownerPid, ::getpid());
    AppState::shared().isPrivacyActive = false;
}

// The held-paste notice is a rounded panel. Under a window manager with no compositing manager its
// window has the shape of its rounded rectangle: the desktop shows in its corners, not black. Where a
// compositing manager runs (someone owns its selection) the window is left whole, for the compositor to
// draw its clear corners smooth.
TEST_F(X11Covers, ARoundPanelIsShapedWhereNoCompositingManagerRuns) {
    const std::string openbox = onPath("openbox");
    if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";
    TestWindows desk(screen->display(),
                     {"--type", "desktop", "--class", "Desk", "--color", "00ff00", "0,0,1280,800"});
    ASSERT_TRUE(desk.ready()) << desk.output();
    ChildProcess manager(openbox, {"--sm-disable"},
                         {"DISPLAY=" + screen->display(), "HOME=" + home.string()});
    ASSERT_TRUE(waitFor([&] { return selectionOwner(probe, "WM_S0") != XCB_WINDOW_NONE; },
                        [] { ::poll(nullptr, 0, 50); }))
        << manager.output();

    for (const bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "a compositing manager" : "no compositing manager");
        if (compositor) {
            // Standing in for one: the selection, owned by a window of the test's own.
            const xcb_window_t owner = xcb_generate_id(probe);
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root;
            xcb_create_window(probe, XCB_COPY_FROM_PARENT, owner, root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_set_selection_owner(probe, owner, internAtom(probe, "_NET_WM_CM_S0"), XCB_CURRENT_TIME);
            ASSERT_EQ(selectionOwner(probe, "_NET_WM_CM_S0"), owner);
        }
        DesktopPlatform desktop((home / "config-round").string());
        Services services(desktop.platform());
        Composition::registerServices(services);
        SanitizerHUD::shared().flash(ClipboardSensitivity::Kind::apiKey);
        const xcb_window_t notice = SanitizerHUD::shared().panel()->windowNumber();
        Reply<xcb_get_geometry_reply_t> box(
            xcb_get_geometry_reply(probe, xcb_get_geometry(probe, notice), nullptr), &std::free);
        ASSERT_TRUE(box);
        const int left = box->x, top = box->y;
        const int right = left + box->width - 1, bottom = top + box->height - 1;
        // Drawn: its top edge, away from the corners and the text, shows its red.
        const auto red = [&] {
            const std::uint32_t p = screenPixel(probe, (left + right) / 2, top + 3);
            return ((p >> 16) & 0xffu) > 0x90 && ((p >> 8) & 0xffu) < 0x60;
        };
        ASSERT_TRUE(waitFor(red, pump)) << std::hex << screenPixel(probe, (left + right) / 2, top + 3);

        Reply<xcb_shape_get_rectangles_reply_t> shape(
            xcb_shape_get_rectangles_reply(
                probe, xcb_shape_get_rectangles(probe, notice, XCB_SHAPE_SK_BOUNDING), nullptr),
            &std::free);
        ASSERT_TRUE(shape);
        if (compositor) {
            EXPECT_EQ(shape->rectangles_len, 1) << "the window is whole";
            continue;
        }
        const std::vector<std::pair<int, int>> corners{
            {left + 1, top + 1}, {right - 1, top + 1}, {left + 1, bottom - 1}, {right - 1, bottom - 1}};
        for (const auto& [x, y] : corners) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // The desktop's own program repaints what the shape uncovers: wait for it.
            EXPECT_TRUE(waitFor([&] { return screenPixel(probe, x, y) == 0x00ff00u; }, pump))
                << std::hex << screenPixel(probe, x, y) << ": the desktop shows in the corner";
        }
    }
}

} // namespace
} // namespace qc::test
