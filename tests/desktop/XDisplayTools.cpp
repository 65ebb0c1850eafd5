/*
 * Starts the helper process, runs the tests' bounded wait and asks the X server for pixels, atoms
 * and selection owners. A question to the server blocks until its reply comes; without one the
 * caller gets a marker value or an empty area, and the X error itself is dropped. Replies are
 * allocated by xcb and freed here, so callers receive plain values only.
 */
#include "XDisplayTools.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sstream>

namespace qc::test {

TestWindows::TestWindows(const std::string& display, const std::vector<std::string>& args)
    : process_(std::make_unique<ChildProcess>(QC_TEST_WINDOWS, args,
                                              std::vector<std::string>{"DISPLAY=" + display})) {
    // Blocks for up to 15 seconds. Without the line windows_ stays empty, which is how ready()
    // tells failure.
    const auto line = process_->waitForLine("ready", std::chrono::seconds(15));
    if (!line) return;
    // Skips the five letters of "ready" and reads ids until none follows: "ready 12 13" gives {12,
    // 13}.
    std::istringstream in(line->substr(5));
    for (xcb_window_t id = 0; in >> id;)
        windows_.push_back(id);
}

bool waitFor(const std::function<bool()>& done, const std::function<void()>& step, int descriptor,
             std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Each wait is capped at 200 ms, so done is asked again even if the descriptor stays
        // quiet, for instance when xcb has already read an event into its own queue.
        if (descriptor >= 0) {
            pollfd p{descriptor, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 200)));
        }
        step();
    }
    return true;
}

std::uint32_t screenPixel(xcb_connection_t* c, int x, int y) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 1, 1, ~0u),
        nullptr);
    if (!image) return 0xFFFFFFFFu;
    std::uint32_t pixel = 0xFFFFFFFFu;
    if (xcb_get_image_data_length(image) >= 4) {
        std::memcpy(&pixel, xcb_get_image_data(image), 4);
        // Clearing the top byte keeps a real pixel apart from the failure marker: white becomes
        // 0x00FFFFFF, never 0xFFFFFFFF.
        pixel &= 0xFFFFFFu;
    }
    std::free(image);
    return pixel;
}

ScreenArea screenArea(xcb_connection_t* c, int x, int y, int width, int height) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ScreenArea area{x, y, width, height, {}};
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                          static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(height), ~0u),
                            nullptr),
        &std::free);
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A 10x5 area needs 50 * 4 = 200 bytes. With fewer, the area keeps its place and size but has
    // no pixels.
    if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < count * 4) return area;
    area.pixels.resize(count);
    std::memcpy(area.pixels.data(), xcb_get_image_data(image.get()), count * 4);
    for (auto& p : area.pixels)
        p &= 0xFFFFFFu;
    return area;
}

std::uint32_t ScreenArea::at(int px, int py) const {
    // The right and bottom edges are outside: x = 10 with width 5 covers 10 to 14.
    if (pixels.empty() || px < x || py < y || px >= x + width || py >= y + height) return 0xFFFFFFFFu;
    return pixels[static_cast<std::size_t>(py - y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(px - x)];
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t selectionOwner(xcb_connection_t* c, const char* name) {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, internAtom(c, name)), nullptr);
    // A selection without an owner and a failed request give the same answer.
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return owner;
}

} // namespace qc::test
