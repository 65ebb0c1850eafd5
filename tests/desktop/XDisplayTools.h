#pragma once

// Tools of the X11 desktop tests: the helper program that plays another application, a bounded wait for
// a condition, the screen's pixels read back from the server, and the requests a call sends.

#include "ChildProcess.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qc::test {

// qc-test-windows on a display: another process with windows (see its source for the arguments).
class TestWindows {
public:
    TestWindows(const std::string& display, const std::vector<std::string>& args);

    // Every window is mapped and drawn.
    bool ready() const { return !windows_.empty(); }
    int pid() const { return process_->pid(); }
    // In the order opened.
    const std::vector<xcb_window_t>& windows() const { return windows_; }
    const std::string& output() const { return process_->output(); }

private:
    std::unique_ptr<ChildProcess> process_;
    std::vector<xcb_window_t> windows_;
};

// Calls step until done says yes, for at most the time limit; with a descriptor, waits for it to be
// readable before each step (else the step waits for work itself). Whether it finished in time.
bool waitFor(const std::function<bool()>& done, const std::function<void()>& step, int descriptor = -1,
             std::chrono::milliseconds limit = std::chrono::seconds(15));

// The screen's pixel at (x, y) as 0xRRGGBB, read from the root window (the server composes nothing else
// on a display without a compositor); 0xFFFFFFFF when it cannot be read.
std::uint32_t screenPixel(xcb_connection_t* connection, int x, int y);

// A rectangle of the screen read the same way in one request: 0xRRGGBB per pixel, row by row; empty
// when it cannot be read.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    // The pixel at screen coordinates (x, y), 0xFFFFFFFF outside the area.
    std::uint32_t at(int px, int py) const;
};
ScreenArea screenArea(xcb_connection_t* connection, int x, int y, int width, int height);

// The atom of a name, made where it does not exist yet; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);
// The window owning the selection of that name; XCB_WINDOW_NONE for none.
xcb_window_t selectionOwner(xcb_connection_t* connection, const char* name);

// How many requests a call sends on a connection: the distance between the sequence numbers of two
// requests sent around it.
template <class Fn> unsigned requestsSentBy(xcb_connection_t* c, Fn call) {
    const auto mark = [&] {
        const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
        std::free(xcb_get_input_focus_reply(c, cookie, nullptr));
        return cookie.sequence;
    };
    const unsigned before = mark();
    call();
    return mark() - before - 1;
}

} // namespace qc::test
