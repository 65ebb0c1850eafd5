// Other applications' windows and applications as the X11 adapters read them from a virtual X server the
// test starts, with a helper program of the project (qc-test-windows) as the other application. Without a
// window manager the server's own stacking counts; where the test publishes the lists and properties a
// window manager would, those count.
#include "ChildProcess.h"
#include "VirtualDisplay.h"
#include "XDisplayTools.h"

#include "adapters/x11/X11Events.h"
#include "adapters/x11/X11WindowList.h"
#include "adapters/x11/X11WindowServer.h"
#include "adapters/x11/X11Workspace.h"
#include "platform/sim/SimPorts.h"
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qc::test {
namespace {

using namespace std::chrono_literals;

// One X server serves the whole suite, while each test gets its own connection and adapters. What
// a test sets on the server outlives that connection, so a test must not count on untouched
// properties or focus.
class X11Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { screen = std::make_unique<VirtualDisplay>(); }
    static void TearDownTestSuite() { screen.reset(); }

    // A skip or a failed assertion here returns before the adapters exist. The test body is then
    // not run, but TearDown still is, with a connection that may be null.
    void SetUp() override {
        if (!screen->problem().empty()) GTEST_SKIP() << "no virtual display: " << screen->problem();
        connection = XcbConnection::open(screen->display());
        ASSERT_TRUE(connection);
        windowServer = std::make_unique<X11WindowServer>(*connection, screens);
        workspace = std::make_unique<X11Workspace>(*connection, rest);
    }
    void TearDown() override {
        // What a test published as a window manager would is gone before the next test.
        if (connection) {
            for (xcb_atom_t atom : {connection->atoms().clientListStacking, connection->atoms().activeWindow})
                xcb_delete_property(connection->get(), connection->root(), atom);
            // A round trip: the server has done it before the next test's connection asks anything.
            std::free(xcb_get_input_focus_reply(connection->get(), xcb_get_input_focus(connection->get()),
                                                nullptr));
        }
    }

    // The windows of one process in the list, front to back.
    std::vector<WindowInfo> windowsOf(int pid) {
        // The helper's pid picks its windows out of everything on the display, and erase_if keeps
        // the order of the rest. The flag true leaves out desktop elements. EXPECT is used because
        // ASSERT cannot return from a function with a result; after a failed read the callers'
        // size checks stop the test.
        std::vector<WindowInfo> list;
        EXPECT_TRUE(windowServer->readOnScreenWindows(list, true));
        std::erase_if(list, [pid](const WindowInfo& w) { return w.ownerPid != pid; });
        return list;
    }

    static std::unique_ptr<VirtualDisplay> screen;
    // Members are destroyed in reverse order, so the connection, declared before the adapters
    // built on it, outlives them. For the same reason screens must stay above rest, which is built
    // from it.
    std::unique_ptr<XcbConnection> connection;
    SimWindowServer screens;
    SimWorkspace rest{screens};
    std::unique_ptr<X11WindowServer> windowServer;
    std::unique_ptr<X11Workspace> workspace;
};

std::unique_ptr<VirtualDisplay> X11Windows::screen;

TEST_F(X11Windows, ListsAnotherProcesssWindowsFrontToBackWithTheirBounds) {
    TestWindows helper(screen->display(), {"--entry", "org.example.Windows.desktop", "100,80,300,200",
                                           "150,120,320,240", "600,400,200,150"});
    ASSERT_TRUE(helper.ready()) << helper.output();

    const std::vector<WindowInfo> list = windowsOf(helper.pid());
    ASSERT_EQ(list.size(), 3u);
    // No window manager: the last one mapped lies in front.
    const std::vector<DisplayRect> bounds{{600, 400, 200, 150}, {150, 120, 320, 240}, {100, 80, 300, 200}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        // The helper gives its ids in the order opened and the list runs front to back, so the
        // indexes mirror each other: i = 0 is windows()[2], the one at 600,400.
        EXPECT_EQ(list[i].number, helper.windows()[2 - i]);
        EXPECT_EQ(list[i].bounds, bounds[i]);
        EXPECT_EQ(list[i].ownerName, "QcTestWindows");
        EXPECT_EQ(list[i].layer, 0);
    }

    const std::vector<RunningApplication> apps = workspace->runningApplications();
    auto app = std::find_if(apps.begin(), apps.end(), [&](const auto& a) { return a.pid == helper.pid(); });
    ASSERT_NE(app, apps.end());
    // The bundle id is the entry's name without its ".desktop" ending.
    EXPECT_EQ(app->bundleId, "org.example.Windows");
    EXPECT_EQ(app->name, "QcTestWindows");
    EXPECT_EQ(app->activationPolicy, ActivationPolicy::regular);
}

TEST_F(X11Windows, AWindowManagersFrameStandsForItsClientInTheStacking) {
    TestWindows helper(screen->display(), {"10,10,100,100", "20,20,100,100"});
    ASSERT_TRUE(helper.ready()) << helper.output();
    const std::vector<xcb_window_t>& w = helper.windows();
    xcb_connection_t* c = connection->get();

    // Acting as a window manager: the first window goes into a frame of ours, in front of everything,
    // and the stacking list names it.
    const xcb_window_t frame = xcb_generate_id(c);
    // The frame leaves room around the 100x100 client placed at 10,30: 10 pixels left, right and
    // below, 30 above, hence 120x140. The client itself then lies at 310,230, so the bounds
    // expected below can only be the frame's. A new window starts on top of its siblings.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, connection->root(), 300, 200, 120, 140, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_reparent_window(c, w[0], frame, 10, 30);
    xcb_map_window(c, w[0]);
    // A child is viewable only when its parent is mapped too, so the client shows from here on.
    xcb_map_window(c, frame);
    // The property runs from back to front: w[0], last here, must come first in the list that is
    // read.
    const std::vector<xcb_window_t> stacking{w[1], w[0]};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, connection->root(), connection->atoms().clientListStacking,
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(stacking.size()), stacking.data());
    xcb_flush(c);

    const std::vector<WindowInfo> list = windowsOf(helper.pid());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].number, w[0]) << "the client, in its frame's place";
    EXPECT_EQ(list[0].bounds, (DisplayRect{300, 200, 120, 140})) << "its frame's bounds, title bar and all";
    EXPECT_EQ(list[1].number, w[1]);
    // Destroying the frame also destroys the client inside it, so w[0] is gone although the helper
    // still runs. The request goes out at the latest with TearDown's round trip.
    xcb_destroy_window(c, frame);
}

TEST_F(X11Windows, PalettesAreAccessoriesAndTheDesktopWindowIsLeftOutOnRequest) {
    TestWindows palette(screen->display(), {"--type", "utility", "--class", "Palette", "10,10,100,100"});
    TestWindows desktop(screen->display(), {"--type", "desktop", "--class", "Desk", "0,0,1280,800"});
    ASSERT_TRUE(palette.ready() && desktop.ready()) << palette.output() << desktop.output();

    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(windowsOf(palette.pid()).size(), 1u);
    // Ordinary windows are on layer 0, as the first test checks; the utility type alone lifts this
    // one to 3.
    EXPECT_EQ(windowsOf(palette.pid())[0].layer, 3);
    EXPECT_TRUE(windowsOf(desktop.pid()).empty()) << "desktop elements are left out";
    std::vector<WindowInfo> all;
    // With false the desktop window is listed as well, on the level the window server itself names
    // for desktop icons.
    ASSERT_TRUE(windowServer->readOnScreenWindows(all, false));
    auto desk =
        std::find_if(all.begin(), all.end(), [&](const auto& i) { return i.ownerPid == desktop.pid(); });
    ASSERT_NE(desk, all.end());
    EXPECT_EQ(desk->layer, windowServer->windowLevel(DesktopLevel::icons));

    const auto apps = workspace->runningApplications();
    auto app = std::find_if(apps.begin(), apps.end(), [&](const auto& a) { return a.pid == palette.pid(); });
    ASSERT_NE(app, apps.end());
    EXPECT_EQ(app->bundleId, "Palette") << "without a desktop entry the class names it";
    // This process has nothing but a utility window; the helper with plain windows in the first
    // test counts as regular.
    EXPECT_EQ(app->activationPolicy, ActivationPolicy::accessory);
}

TEST_F(X11Windows, TheFrontApplicationOwnsTheActiveWindowElseTheFocusedOne) {
    TestWindows first(screen->display(), {"--class", "First", "10,10,100,100"});
    TestWindows second(screen->display(), {"--class", "Second", "200,10,100,100"});
    ASSERT_TRUE(first.ready() && second.ready()) << first.output() << second.output();
    xcb_connection_t* c = connection->get();

    // The focus belongs to the server and may be left over from an earlier test, so it is first
    // taken from every window. The workspace asks on this same connection, and the server handles
    // one connection's requests in order, so no wait is needed.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(c);
    EXPECT_EQ(workspace->frontmostApplication(), std::nullopt) << "no window has the focus";

    // The server refuses the focus to a window that is not viewable; ready() above has made sure
    // that this one is mapped.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, first.windows()[0], XCB_CURRENT_TIME);
    xcb_flush(c);
    auto front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, first.pid());

    // A window manager's active window outranks the focus.
    const xcb_window_t active = second.windows()[0];
    // The focus stays on the first helper's window, so an answer naming the second can only come
    // from this property.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, connection->root(), connection->atoms().activeWindow,
                        XCB_ATOM_WINDOW, 32, 1, &active);
    xcb_flush(c);
    front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, second.pid());
    EXPECT_EQ(front->bundleId, "Second");
}

TEST_F(X11Windows, ChangesArriveAsEventsFromTheRootWindow) {
    // Opened before the helper starts: the server reports to a client only what happens after it
    // has asked for the events.
    auto events = X11Events::open(screen->display());
    ASSERT_TRUE(events);
    int windows = 0;
    int active = 0;
    int workspaces = 0;
    Connection a = events->windowsChanged.connect([&] { ++windows; });
    Connection b = events->activeWindowChanged.connect([&] { ++active; });
    Connection d = events->workspaceChanged.connect([&] { ++workspaces; });
    // Dispatches until the condition holds or waitFor's default limit of 15 seconds is over. The
    // conditions ask only for more than 0, since one change may bring several events.
    const auto until = [&](const std::function<bool()>& done) {
        return waitFor(
            done, [&] { events->dispatch(); }, events->descriptor());
    };

    auto helper = std::make_unique<TestWindows>(screen->display(), std::vector<std::string>{"10,10,50,50"});
    ASSERT_TRUE(helper->ready()) << helper->output();
    EXPECT_TRUE(until([&] { return windows > 0; })) << "a window appeared";

    xcb_connection_t* c = connection->get();
    const std::uint32_t desktop = 1;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, connection->root(), connection->atoms().currentDesktop,
                        XCB_ATOM_CARDINAL, 32, 1, &desktop);
    const xcb_window_t window = helper->windows()[0];
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, connection->root(), connection->atoms().activeWindow,
                        XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(c);
    // One wait covers both properties, so it does not matter whether their events are taken in one
    // dispatch or in several.
    EXPECT_TRUE(until([&] { return active > 0 && workspaces > 0; }));

    // The count from the window's appearance would satisfy the next wait at once, so it starts
    // from 0 again.
    windows = 0;
    // The server destroys a client's windows when its connection closes, so the window goes with
    // the helper's process.
    helper.reset();
    EXPECT_TRUE(until([&] { return windows > 0; })) << "a window went";
}

TEST_F(X11Windows, AReadAsksWhatChangesAndWhatAWindowKeepsOnlyOnce) {
    TestWindows helper(screen->display(), {"--entry", "org.example.Kept.desktop", "10,10,100,100",
                                           "40,40,100,100", "70,70,100,100"});
    ASSERT_TRUE(helper.ready()) << helper.output();
    xcb_connection_t* c = connection->get();
    const X11WindowList list(*connection);
    std::vector<X11Window> seen;
    const auto ofHelper = [&] {
        return std::count_if(seen.begin(), seen.end(),
                             [&](const X11Window& w) { return w.pid == helper.pid(); });
    };

    // The list has kept nothing yet, so this read pays for everything and is the measure for the
    // second. An ASSERT inside the lambda leaves only the lambda, not the test.
    const unsigned first = requestsSentBy(c, [&] { ASSERT_TRUE(list.read(seen)); });
    EXPECT_EQ(ofHelper(), 3);
    // The limit depends on how many children the root has, not just the helper's, so they are
    // counted here, outside both measurements. With 3 children a repeated read may send at most 2
    // + 3 * 3 = 11 requests.
    auto tree =
        xcbReply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, xcb_query_tree(c, connection->root()));
    ASSERT_TRUE(tree);
    const unsigned children = static_cast<unsigned>(xcb_query_tree_children_length(tree.get()));
    // Again: the list and the tree, then at most where each window is and whether it shows (and its
    // title where no class names its owner), nothing of what its process, class and entry were.
    const unsigned again = requestsSentBy(c, [&] { ASSERT_TRUE(list.read(seen)); });
    EXPECT_LE(again, 2 + 3 * children);
    EXPECT_LT(again, first);
    // Asserted again because the loop below would pass without checking anything if the helper's
    // windows were missing.
    ASSERT_EQ(ofHelper(), 3);
    for (const X11Window& w : seen) {
        if (w.pid != helper.pid()) continue;
        EXPECT_EQ(w.className, "QcTestWindows");
        EXPECT_EQ(w.desktopEntry, "org.example.Kept");
    }

    // A window that moves is seen where it went.
    const std::uint32_t place[] = {300, 200};
    // The values are taken in the order of the mask's bits, x before y. Width and height are not
    // in the mask, so the size stays 100x100.
    xcb_configure_window(c, helper.windows()[0], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(c);
    ASSERT_TRUE(list.read(seen));
    auto moved = std::find_if(seen.begin(), seen.end(),
                              [&](const X11Window& w) { return w.id == helper.windows()[0]; });
    ASSERT_NE(moved, seen.end());
    EXPECT_EQ(moved->bounds, (DisplayRect{300, 200, 100, 100}));
}

TEST_F(X11Windows, AListFollowingTheRootsEventsAsksNothingWhileNothingChanges) {
    TestWindows helper(screen->display(), {"10,10,100,100", "40,40,100,100"});
    ASSERT_TRUE(helper.ready()) << helper.output();
    auto events = X11Events::open(screen->display());
    ASSERT_TRUE(events);
    xcb_connection_t* c = connection->get();
    X11WindowList list(*connection);
    // From here on the list relies on the events to tell it that something changed. They must be
    // dispatched, or a read goes on giving what it kept.
    list.follow(*events);
    std::vector<X11Window> seen;
    const auto boundsOf = [&](xcb_window_t id) -> std::optional<DisplayRect> {
        auto w = std::find_if(seen.begin(), seen.end(), [&](const X11Window& x) { return x.id == id; });
        if (w == seen.end()) return std::nullopt;
        return w->bounds;
    };

    ASSERT_TRUE(list.read(seen));
    EXPECT_EQ(boundsOf(helper.windows()[0]), (DisplayRect{10, 10, 100, 100}));
    // Exactly none: even a single small question to the server on each read would fail here.
    EXPECT_EQ(requestsSentBy(c, [&] { ASSERT_TRUE(list.read(seen)); }), 0u) << "nothing changed";
    EXPECT_EQ(boundsOf(helper.windows()[0]), (DisplayRect{10, 10, 100, 100}));

    // A window moves: once its event is taken, the next read asks again and sees it.
    const std::uint32_t place[] = {300, 200};
    xcb_configure_window(c, helper.windows()[0], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(c);
    // Read after the move was sent, yet still the count from before it, because the wait relies on
    // the count rising in dispatch, which has not run since.
    const std::uint64_t before = events->changes();
    ASSERT_TRUE(waitFor([&] { return events->changes() > before; }, [&] { events->dispatch(); },
                        events->descriptor()));
    ASSERT_TRUE(list.read(seen));
    EXPECT_EQ(boundsOf(helper.windows()[0]), (DisplayRect{300, 200, 100, 100}));

    // A window that goes.
    xcb_unmap_window(c, helper.windows()[1]);
    xcb_flush(c);
    const std::uint64_t mapped = events->changes();
    ASSERT_TRUE(waitFor([&] { return events->changes() > mapped; }, [&] { events->dispatch(); },
                        events->descriptor()));
    ASSERT_TRUE(list.read(seen));
    EXPECT_EQ(boundsOf(helper.windows()[1]), std::nullopt);
}

TEST_F(X11Windows, AFollowingWorkspaceAsksForTheActiveWindowOnlyAfterItChanged) {
    TestWindows first(screen->display(), {"--class", "First", "10,10,100,100"});
    TestWindows second(screen->display(), {"--class", "Second", "200,10,100,100"});
    ASSERT_TRUE(first.ready() && second.ready()) << first.output() << second.output();
    auto events = X11Events::open(screen->display());
    ASSERT_TRUE(events);
    workspace->follow(*events);
    xcb_connection_t* c = connection->get();
    // Publishes the window as active and returns once the events have counted a change, false when
    // the time limit passes first. The count is taken before the request, so the change cannot be
    // missed.
    const auto activate = [&](xcb_window_t window) {
        const std::uint64_t before = events->changes();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, connection->root(), connection->atoms().activeWindow,
                            XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(c);
        return waitFor([&] { return events->changes() > before; }, [&] { events->dispatch(); },
                       events->descriptor());
    };

    ASSERT_TRUE(activate(first.windows()[0]));
    auto front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, first.pid());
    // Answered from what the previous call kept. The result is assigned inside the measured call
    // so that the lines below can check that it is still the right one.
    EXPECT_EQ(requestsSentBy(c, [&] { front = workspace->frontmostApplication(); }), 0u);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, first.pid());

    ASSERT_TRUE(activate(second.windows()[0]));
    front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, second.pid());

    // Without a window manager's active window the keyboard focus decides, and it moves without an
    // event on the root: it is asked every time.
    xcb_delete_property(c, connection->root(), connection->atoms().activeWindow);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, first.windows()[0], XCB_CURRENT_TIME);
    xcb_flush(c);
    // Until the deletion's event is dispatched the workspace may still answer with the second
    // application, so the question is repeated between dispatches. The focus was set beforehand,
    // so the answer can turn right as soon as the event is taken.
    ASSERT_TRUE(waitFor(
        [&] {
            return workspace->frontmostApplication() && workspace->frontmostApplication()->pid == first.pid();
        },
        [&] { events->dispatch(); }));
    // Neither a dispatch nor a wait follows: the next call must find the new focus by asking the
    // server itself.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, second.windows()[0], XCB_CURRENT_TIME);
    xcb_flush(c);
    front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, second.pid());
}

} // namespace
} // namespace qc::test
