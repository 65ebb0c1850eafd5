#include "adapters/x11input/X11Pasteboard.h"

#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <string.h>
#include <xcb/xcb.h>

namespace qc {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeDeleter>;
using Clock = std::chrono::steady_clock;

// The most a clipboard text may hold to be read; a larger one is not read at all.
constexpr std::size_t kMostBytes = std::size_t{256} << 20;
// How many answer limits a text in parts may take in all.
constexpr int kMostAnswersInParts = 5;
// How much of a property one request asks for, in 32-bit units.
constexpr std::uint32_t kPropertyLongs = 0x1fffffff;

// The whole buffer, up to its capacity.
void wipeString(std::string& text) {
    explicit_bzero(text.data(), text.capacity());
}

// Room for `bytes` in `into` without letting the allocator free a buffer that still holds text.
void reserveWiping(std::string& into, std::size_t bytes) {
    if (into.capacity() >= bytes) return;
    std::string bigger;
    bigger.reserve(std::max(bytes, into.capacity() * 2));
    bigger.append(into);
    wipeString(into);
    into.swap(bigger);
}

// Appends a property's bytes: UTF-8 as they are, STRING (ISO Latin-1) converted to UTF-8. Other text
// encodings (COMPOUND_TEXT) are taken as they are: their ASCII reads right, the rest as U+FFFD.
bool append(std::string& into, const std::uint8_t* data, std::size_t bytes, bool latin1) {
    std::size_t wanted = bytes;
    if (latin1)
        wanted += static_cast<std::size_t>(
            std::count_if(data, data + bytes, [](std::uint8_t b) { return b >= 0x80; }));
    if (into.size() + wanted > kMostBytes) return false;
    reserveWiping(into, into.size() + wanted);
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint8_t b = data[i];
        if (!latin1 || b < 0x80) {
            into.push_back(static_cast<char>(b));
            continue;
        }
        into.push_back(static_cast<char>(0xc0 | (b >> 6)));
        into.push_back(static_cast<char>(0x80 | (b & 0x3f)));
    }
    return true;
}

// A property reply, its value cleared before it is freed.
struct PropertyReply {
    XcbReply<xcb_get_property_reply_t> reply;
    ~PropertyReply() {
        if (reply) explicit_bzero(xcb_get_property_value(reply.get()), valueBytes());
    }
    std::size_t valueBytes() const {
        return reply ? static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) : 0;
    }
    const std::uint8_t* value() const {
        return static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    }
};

PropertyReply takeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    return {XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs), nullptr))};
}

// Waits for the event `wanted` picks until the deadline; what else arrives meanwhile is dropped (only
// the reading window's events come to this connection). None when the time ran out or the connection
// failed.
template <class Wanted>
XcbReply<xcb_generic_event_t> waitFor(xcb_connection_t* c, Clock::time_point deadline, Wanted wanted) {
    xcb_flush(c);
    for (;;) {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            if (wanted(*event)) return event;
        }
        if (xcb_connection_has_error(c)) return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), 1000)) + 1);
    }
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

void X11Pasteboard::ConnectionCloser::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

X11Pasteboard::X11Pasteboard(X11Connection& keys, Pasteboard& toolkit, ToolkitWindow isToolkitWindow,
                             std::chrono::milliseconds answerLimit)
    : keys_(keys), toolkit_(toolkit), isToolkitWindow_(std::move(isToolkitWindow)),
      answerLimit_(answerLimit) {
    listener_ = keys_.addClipboardListener([this](const XClipboardChange&) { ++changeCount_; });
}

X11Pasteboard::~X11Pasteboard() {
    if (listener_ != 0) keys_.removeClipboardListener(listener_);
}

bool X11Pasteboard::setText(const std::string& text) {
    const bool written = toolkit_.setText(text);
    // Counted at once: the owner's change is heard on the key connection only later.
    ++changeCount_;
    return written;
}

std::optional<std::string> X11Pasteboard::text() const {
    std::optional<std::string> result;
    const Outcome outcome = read(result);
    if (outcome == Outcome::read) return result;
    // What a refused or unfinished read left behind is no text.
    if (result) wipeString(*result);
    result.reset();
    if (outcome == Outcome::unreadable) {
        ++changeCount_;
        // A late answer to this connection must not pass for the answer to the next request.
        reader_.reset();
    }
    return result;
}

bool X11Pasteboard::open() const {
    if (reader_ && xcb_connection_has_error(reader_.get()) == 0) return true;
    const std::string& display = keys_.displayName();
    int screenNumber = 0;
    reader_.reset(xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber));
    xcb_connection_t* c = reader_.get();
    if (xcb_connection_has_error(c) != 0) return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) return false;
    window_ = xcb_generate_id(c);
    // Never mapped: it only receives the owner's answers. Property changes tell of each part of a large one.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    atoms_ = {atomNamed(c, "CLIPBOARD"), atomNamed(c, "UTF8_STRING"), atomNamed(c, "TEXT"),
              atomNamed(c, "INCR"), atomNamed(c, "QUIETCURTAIN_CLIPBOARD")};
    return xcb_connection_has_error(c) == 0 && atoms_.clipboard && atoms_.utf8 && atoms_.text &&
           atoms_.incr && atoms_.property;
}

X11Pasteboard::Outcome X11Pasteboard::read(std::optional<std::string>& into) const {
    if (!open()) return Outcome::unreadable;
    xcb_connection_t* c = reader_.get();
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms_.clipboard), nullptr));
    if (!owner) return Outcome::unreadable;
    if (owner->owner == XCB_WINDOW_NONE) return Outcome::refused;
    if (isToolkitWindow_ && isToolkitWindow_(owner->owner)) {
        std::optional<std::string> own = toolkit_.text();
        if (!own) return Outcome::refused;
        into.emplace();
        const bool fits =
            append(*into, reinterpret_cast<const std::uint8_t*>(own->data()), own->size(), false);
        wipeString(*own);
        return fits ? Outcome::read : Outcome::unreadable;
    }
    // The owner picks among the targets it offers: UTF-8 first, then the older encodings.
    for (std::uint32_t target : {atoms_.utf8, std::uint32_t{XCB_ATOM_STRING}, atoms_.text}) {
        const Outcome outcome = convert(target, into);
        if (outcome != Outcome::refused) return outcome;
    }
    return Outcome::refused;
}

X11Pasteboard::Outcome X11Pasteboard::convert(std::uint32_t target, std::optional<std::string>& into) const {
    xcb_connection_t* c = reader_.get();
    xcb_delete_property(c, window_, atoms_.property);
    xcb_convert_selection(c, window_, atoms_.clipboard, target, atoms_.property, XCB_CURRENT_TIME);
    const XcbReply<xcb_generic_event_t> answer =
        waitFor(c, Clock::now() + answerLimit_, [this](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            return notify.requestor == window_ && notify.selection == atoms_.clipboard;
        });
    if (!answer) return Outcome::unreadable;
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_ATOM_NONE)
        return Outcome::refused;
    const PropertyReply property = takeProperty(c, window_, atoms_.property);
    if (!property.reply) return Outcome::unreadable;
    into.emplace();
    if (property.reply->type == atoms_.incr) return readIncrementally(*into);
    if (property.reply->format != 8) return Outcome::refused;
    const bool latin1 = property.reply->type == XCB_ATOM_STRING;
    if (property.reply->bytes_after != 0) return Outcome::unreadable; // more than kMostBytes
    return append(*into, property.value(), property.valueBytes(), latin1) ? Outcome::read
                                                                          : Outcome::unreadable;
}

// A large text comes in parts (the INCR protocol): deleting the INCR property asks for the first, each
// deletion of a part for the next, and an empty part ends it.
X11Pasteboard::Outcome X11Pasteboard::readIncrementally(std::string& into) const {
    xcb_connection_t* c = reader_.get();
    // Each part within the answer limit, and the whole within a few of them: an owner that trickles its
    // parts holds the program up no longer.
    const Clock::time_point giveUp = Clock::now() + kMostAnswersInParts * answerLimit_;
    for (;;) {
        const XcbReply<xcb_generic_event_t> written = waitFor(
            c, std::min(giveUp, Clock::now() + answerLimit_), [this](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                return notify.window == window_ && notify.atom == atoms_.property &&
                       notify.state == XCB_PROPERTY_NEW_VALUE;
            });
        if (!written) return Outcome::unreadable;
        const PropertyReply part = takeProperty(c, window_, atoms_.property);
        if (!part.reply || part.reply->bytes_after != 0) return Outcome::unreadable;
        if (part.valueBytes() == 0) return Outcome::read;
        if (part.reply->format != 8) return Outcome::unreadable;
        if (!append(into, part.value(), part.valueBytes(), part.reply->type == XCB_ATOM_STRING))
            return Outcome::unreadable;
    }
}

} // namespace qc
