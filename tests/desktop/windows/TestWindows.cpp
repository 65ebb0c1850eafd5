// qc-test-windows: another application's windows for the desktop tests and benchmarks. Opens one plain
// window per geometry given ("x,y,width,height"), each filled with one colour, in the order given (so,
// without a window manager, the last lies in front), names its process and class on each, prints
// "ready" and the window ids once every window is mapped, and lives until it is ended or the display
// goes.
//
//   qc-test-windows [--color RRGGBB] [--class NAME] [--entry DESKTOP-ENTRY] [--type desktop|utility]
//                   x,y,width,height ...
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
             const std::string& value) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
}

} // namespace

int main(int argc, char** argv) {
    std::uint32_t color = 0xff0000;
    std::string className = "QcTestWindows";
    std::string entry;
    std::string type = "normal";
    std::vector<std::vector<int>> geometries;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--color" && i + 1 < argc) {
            color = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 16));
        } else if (arg == "--class" && i + 1 < argc) {
            className = argv[++i];
        } else if (arg == "--entry" && i + 1 < argc) {
            entry = argv[++i];
        } else if (arg == "--type" && i + 1 < argc) {
            type = argv[++i];
        } else {
            std::vector<int> g;
            for (const char* p = arg.c_str(); *p;) {
                char* end = nullptr;
                g.push_back(static_cast<int>(std::strtol(p, &end, 10)));
                p = *end == ',' ? end + 1 : end;
                if (end == p && *p) return 2;
            }
            if (g.size() != 4) {
                std::fprintf(stderr, "qc-test-windows: not a geometry: %s\n", arg.c_str());
                return 2;
            }
            geometries.push_back(g);
        }
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "qc-test-windows: no display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t nameAtom = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t typeAtom = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t typeValue =
        atom(c, ("_NET_WM_WINDOW_TYPE_" + std::string(type == "desktop"   ? "DESKTOP"
                                                      : type == "utility" ? "UTILITY"
                                                                          : "NORMAL"))
                    .c_str());
    const xcb_atom_t gtkId = atom(c, "_GTK_APPLICATION_ID");
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    const std::string wmClass = "qc-test-windows" + std::string(1, '\0') + className + std::string(1, '\0');

    std::vector<xcb_window_t> windows;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const auto& g = geometries[i];
        const xcb_window_t w = xcb_generate_id(c);
        const std::uint32_t values[] = {color, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<std::int16_t>(g[0]),
                          static_cast<std::int16_t>(g[1]), static_cast<std::uint16_t>(g[2]),
                          static_cast<std::uint16_t>(g[3]), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        setText(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
        setText(c, w, nameAtom, utf8, "window " + std::to_string(i + 1));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, typeAtom, XCB_ATOM_ATOM, 32, 1, &typeValue);
        if (!entry.empty()) setText(c, w, gtkId, utf8, entry);
        xcb_map_window(c, w);
        windows.push_back(w);
    }
    xcb_flush(c);
    std::size_t mapped = 0;
    while (mapped < windows.size()) {
        xcb_generic_event_t* event = xcb_wait_for_event(c);
        if (!event) return 1;
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) ++mapped;
        std::free(event);
    }
    // A round trip: every window is drawn by the server before the test looks.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ready");
    for (xcb_window_t w : windows)
        std::printf(" %u", w);
    std::printf("\n");
    std::fflush(stdout);

    // The server fills each window with its colour by itself; events are only taken off the queue.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c))
        std::free(event);
    xcb_disconnect(c);
    return 0;
}
