// How the X11 adapters read a window: its level from the types it names, and the running applications
// from a window list.
#include "adapters/x11/X11WindowList.h"
#include "adapters/x11/X11Workspace.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

using Type = X11WindowList::Type;

TEST(X11WindowLevels, TheFirstKnownTypeDecides) {
    struct Case {
        const char* name;
        std::vector<Type> types;
        bool overrideRedirect;
        int layer;
    };
    // Order matters in the list: utility before normal gives 3, where normal alone gives 0. With
    // an empty list the override-redirect flag decides instead, 0 without it and 101 with it.
    const std::vector<Case> cases{
        {"an ordinary window", {Type::normal}, false, 0},
        {"a dialog", {Type::dialog}, false, 0},
        {"a palette floats in front", {Type::utility}, false, 3},
        {"the desktop lies at the icons' level", {Type::desktop}, false, X11WindowList::iconLevel},
        {"a panel of the desktop shell is out of reach", {Type::dock}, false, 20},
        {"a pop-up menu", {Type::popupMenu}, true, 101},
        {"the first type named wins", {Type::utility, Type::normal}, false, 3},
        {"no type: managed windows are ordinary", {}, false, 0},
        {"no type: override-redirect windows are pop-ups", {}, true, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(X11WindowList::layerOf(c.types, c.overrideRedirect), c.layer);
    }
}

// Fills in just the properties the application list is tested on. The pid is optional in X11Window
// but not here, so a window without one has to be reset by the caller.
X11Window window(std::int32_t pid, std::string className, int layer = 0, std::string entry = {}) {
    X11Window w;
    w.pid = pid;
    w.className = std::move(className);
    w.layer = layer;
    w.desktopEntry = std::move(entry);
    return w;
}

TEST(X11Applications, OnePerProcessNamedByItsDesktopEntryElseItsClass) {
    X11Window anonymous = window(0, "Nobody");
    // No pid at all, which differs from pid 0: such a window belongs to no known process and gives
    // no application.
    anonymous.pid.reset();
    X11Window menu = window(30, "Menus", 101);
    menu.overrideRedirect = true;
    const std::vector<X11Window> windows{
        window(10, "Editor", 3),
        window(20, "Browser", 0, "org.example.Browser"),
        window(10, "Editor", 0),
        anonymous,
        menu,
        window(40, "", 0),
    };
    const std::vector<RunningApplication> apps = X11Workspace::applicationsOf(windows);
    // Processes keep the order of their first window. The two windows of pid 10 merge into one
    // regular application although the first is a palette at layer 3. Pid 30 has only a pop-up, so
    // it is an accessory, and an empty class gives no value, not an empty text.
    const std::vector<RunningApplication> expected{
        {10, "Editor", "Editor", ActivationPolicy::regular}, // a palette first, then an ordinary window
        {20, "org.example.Browser", "Browser", ActivationPolicy::regular},
        {30, "Menus", "Menus", ActivationPolicy::accessory},
        {40, std::nullopt, std::nullopt, ActivationPolicy::regular},
    };
    EXPECT_EQ(apps, expected);
}

} // namespace
} // namespace qc
