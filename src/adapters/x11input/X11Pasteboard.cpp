#include "adapters/x11input/X11Pasteboard.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace qc {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeDeleter>;
using Clock = std::chrono::steady_clock;

// The most a clipboard text may hold to be read whole (text()); a larger one is not read at all.
constexpr std::size_t kMostBytes = std::size_t{256} << 20;
// How many answer limits a whole read may take, however its parts come.
constexpr int kMostAnswersInARead = 5;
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

// `longs` 32-bit units of a property from `offset` (in the same units); deleted once all was read.
PropertyReply takeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, bool remove,
                           std::uint32_t offset = 0, std::uint32_t longs = kPropertyLongs) {
    return {XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, remove ? 1 : 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, longs),
        nullptr))};
}

// What a read keeps of the text: all of it while it fits the bounds, else its first headBytes and its
// last tailBytes; STRING (ISO Latin-1) comes converted to UTF-8, other text encodings (COMPOUND_TEXT)
// as they are (their ASCII reads right, the rest as U+FFFD). What it lets go is wiped.
class Kept {
public:
    explicit Kept(ExcerptBounds bounds) : bounds_(bounds) {}
    ~Kept() {
        wipeString(head_);
        wipeString(tail_);
        wipeString(converted_);
    }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

    void append(const std::uint8_t* data, std::size_t bytes, bool latin1) {
        if (!latin1) {
            append(std::string_view(reinterpret_cast<const char*>(data), bytes));
            return;
        }
        converted_.clear();
        reserveWiping(converted_, 2 * bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::uint8_t b = data[i];
            if (b < 0x80) {
                converted_.push_back(static_cast<char>(b));
                continue;
            }
            converted_.push_back(static_cast<char>(0xc0 | (b >> 6)));
            converted_.push_back(static_cast<char>(0x80 | (b & 0x3f)));
        }
        append(std::string_view(converted_));
    }

    // The bytes from here on are the text's last ones, after some that were never read.
    void skipMiddle() {
        wipeString(tail_);
        tail_.clear();
        clipped_ = true;
    }

    // What was kept; the tail's front beyond its bound goes first.
    PasteboardExcerpt excerpt() {
        trimTail(bounds_.tailBytes);
        if (clipped_) return {head_, tail_, true};
        reserveWiping(head_, head_.size() + tail_.size());
        head_.append(tail_);
        wipeString(tail_);
        tail_.clear();
        return {head_, {}, false};
    }
    const ExcerptBounds& bounds() const { return bounds_; }
    // Bytes were let go: the text was longer than the bounds.
    bool clipped() {
        trimTail(bounds_.tailBytes);
        return clipped_;
    }

private:
    void append(std::string_view bytes) {
        if (!clipped_ && tail_.empty() && head_.size() < bounds_.headBytes) {
            const std::size_t take = std::min(bytes.size(), bounds_.headBytes - head_.size());
            reserveWiping(head_, head_.size() + take);
            head_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
        }
        if (bytes.empty()) return;
        reserveWiping(tail_, tail_.size() + bytes.size());
        tail_.append(bytes);
        // Let go of the front now and then, not at every part.
        if (tail_.size() > 2 * bounds_.tailBytes + (std::size_t{1} << 20)) trimTail(bounds_.tailBytes);
    }

    void trimTail(std::size_t keep) {
        if (tail_.size() <= keep) return;
        const std::size_t drop = tail_.size() - keep;
        std::memmove(tail_.data(), tail_.data() + drop, keep);
        explicit_bzero(tail_.data() + keep, drop);
        tail_.resize(keep);
        clipped_ = true;
    }

    ExcerptBounds bounds_;
    std::string head_, tail_, converted_;
    bool clipped_ = false;
};

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

// The reading connection, its window and atoms: opened on the first read and dropped after one that
// failed, so that a late answer to it never passes for the answer to a later request. One read at a
// time; `closing` and the wake pipe end a read under way at once.
class X11Pasteboard::Reader {
public:
    Reader(std::string display, std::chrono::milliseconds answerLimit)
        : display_(std::move(display)), answerLimit_(answerLimit) {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    }
    ~Reader() {
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    enum class Outcome { read, refused, unreadable };

    // Takes the text into `kept` before the deadline. Call with `mutex` held.
    Outcome read(Kept& kept, Clock::time_point deadline, const ToolkitWindow& isToolkitWindow,
                 bool& toolkitOwns);
    void drop() { connection_.reset(); }
    void close() {
        closing_ = true;
        if (wake_[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(wake_[1], &byte, 1);
        }
    }
    std::chrono::milliseconds answerLimit() const { return answerLimit_; }

    std::mutex mutex;

private:
    struct Closer {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    struct Atoms {
        std::uint32_t clipboard = 0, utf8 = 0, text = 0, incr = 0, property = 0;
    };
    bool open();
    Outcome convert(std::uint32_t target, Kept& kept, Clock::time_point deadline);
    Outcome readIncrementally(Kept& kept, Clock::time_point deadline);
    // Waits for the event `wanted` picks until `until` (never past the read's deadline); what else
    // arrives meanwhile is dropped (only the reading window's events come to this connection). None
    // when the time ran out, the read was closed or the connection failed.
    template <class Wanted> XcbReply<xcb_generic_event_t> waitFor(Clock::time_point until, Wanted wanted);

    std::string display_;
    std::chrono::milliseconds answerLimit_;
    std::unique_ptr<xcb_connection_t, Closer> connection_;
    xcb_window_t window_ = 0;
    Atoms atoms_;
    std::atomic<bool> closing_{false};
    int wake_[2] = {-1, -1};
};

template <class Wanted>
XcbReply<xcb_generic_event_t> X11Pasteboard::Reader::waitFor(Clock::time_point until, Wanted wanted) {
    xcb_connection_t* c = connection_.get();
    xcb_flush(c);
    for (;;) {
        // Checked before each event too: an owner that keeps sending does not keep the read going.
        if (closing_ || Clock::now() >= until) return nullptr;
        if (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            if (wanted(*event)) return event;
            continue;
        }
        if (xcb_connection_has_error(c)) return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd readable[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(readable, wake_[0] >= 0 ? 2 : 1,
               static_cast<int>(std::min<long long>(left.count(), 1000)) + 1);
    }
}

bool X11Pasteboard::Reader::open() {
    if (connection_ && xcb_connection_has_error(connection_.get()) == 0) return true;
    int screenNumber = 0;
    connection_.reset(xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screenNumber));
    xcb_connection_t* c = connection_.get();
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

X11Pasteboard::Reader::Outcome X11Pasteboard::Reader::read(Kept& kept, Clock::time_point deadline,
                                                           const ToolkitWindow& isToolkitWindow,
                                                           bool& toolkitOwns) {
    toolkitOwns = false;
    if (!open()) return Outcome::unreadable;
    xcb_connection_t* c = connection_.get();
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms_.clipboard), nullptr));
    if (!owner) return Outcome::unreadable;
    if (owner->owner == XCB_WINDOW_NONE) return Outcome::refused;
    if (isToolkitWindow && isToolkitWindow(owner->owner)) {
        toolkitOwns = true;
        return Outcome::refused;
    }
    // The owner picks among the targets it offers: UTF-8 first, then the older encodings.
    for (std::uint32_t target : {atoms_.utf8, std::uint32_t{XCB_ATOM_STRING}, atoms_.text}) {
        const Outcome outcome = convert(target, kept, deadline);
        if (outcome != Outcome::refused) return outcome;
    }
    return Outcome::refused;
}

X11Pasteboard::Reader::Outcome X11Pasteboard::Reader::convert(std::uint32_t target, Kept& kept,
                                                              Clock::time_point deadline) {
    xcb_connection_t* c = connection_.get();
    xcb_delete_property(c, window_, atoms_.property);
    xcb_convert_selection(c, window_, atoms_.clipboard, target, atoms_.property, XCB_CURRENT_TIME);
    const XcbReply<xcb_generic_event_t> answer =
        waitFor(std::min(deadline, Clock::now() + answerLimit_), [this](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            return notify.requestor == window_ && notify.selection == atoms_.clipboard;
        });
    if (!answer) return Outcome::unreadable;
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_ATOM_NONE)
        return Outcome::refused;
    // The head only, until the size is known: a text set whole may be huge.
    const auto headLongs =
        static_cast<std::uint32_t>(std::min<std::size_t>(kPropertyLongs, kept.bounds().headBytes / 4 + 1));
    const PropertyReply start = takeProperty(c, window_, atoms_.property, false, 0, headLongs);
    if (!start.reply) return Outcome::unreadable;
    if (start.reply->type == atoms_.incr) {
        xcb_delete_property(c, window_, atoms_.property); // asks for the first part
        return readIncrementally(kept, deadline);
    }
    if (start.reply->format != 8) return Outcome::refused;
    const bool latin1 = start.reply->type == XCB_ATOM_STRING;
    kept.append(start.value(), start.valueBytes(), latin1);
    if (start.reply->bytes_after != 0) {
        // The rest, or only its end: no more is read than is kept.
        const std::size_t read = start.valueBytes();
        const std::size_t total = read + start.reply->bytes_after;
        std::size_t from = read;
        if (total - read > kept.bounds().tailBytes) {
            // More than the tail keeps: only its end is read, from a 32-bit boundary.
            kept.skipMiddle();
            from = (total - kept.bounds().tailBytes) / 4 * 4;
        }
        const PropertyReply rest = takeProperty(c, window_, atoms_.property, false,
                                                static_cast<std::uint32_t>(from / 4), kPropertyLongs);
        if (!rest.reply || rest.reply->bytes_after != 0 || rest.reply->type != start.reply->type)
            return Outcome::unreadable;
        kept.append(rest.value(), rest.valueBytes(), latin1);
    }
    xcb_delete_property(c, window_, atoms_.property);
    return Outcome::read;
}

// A large text comes in parts (the INCR protocol): deleting the INCR property asks for the first, each
// deletion of a part for the next, and an empty part ends it.
X11Pasteboard::Reader::Outcome X11Pasteboard::Reader::readIncrementally(Kept& kept,
                                                                        Clock::time_point deadline) {
    xcb_connection_t* c = connection_.get();
    for (;;) {
        // Each part within the answer limit, and all of them before the read's deadline.
        const XcbReply<xcb_generic_event_t> written = waitFor(
            std::min(deadline, Clock::now() + answerLimit_), [this](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                return notify.window == window_ && notify.atom == atoms_.property &&
                       notify.state == XCB_PROPERTY_NEW_VALUE;
            });
        if (!written) return Outcome::unreadable;
        const PropertyReply part = takeProperty(c, window_, atoms_.property, true);
        if (!part.reply || part.reply->bytes_after != 0) return Outcome::unreadable;
        if (part.valueBytes() == 0) return Outcome::read;
        if (part.reply->format != 8) return Outcome::unreadable;
        kept.append(part.value(), part.valueBytes(), part.reply->type == XCB_ATOM_STRING);
    }
}

X11Pasteboard::X11Pasteboard(X11Connection& keys, Pasteboard& toolkit, ToolkitWindow isToolkitWindow,
                             Background& reads, std::chrono::milliseconds answerLimit)
    : keys_(keys), toolkit_(toolkit), isToolkitWindow_(std::move(isToolkitWindow)), reads_(reads),
      reader_(std::make_shared<Reader>(keys.displayName(), answerLimit)) {
    listener_ = keys_.addClipboardListener([this](const XClipboardChange&) { ++changeCount_; });
}

X11Pasteboard::~X11Pasteboard() {
    *self_ = nullptr;
    reader_->close();
    if (listener_ != 0) keys_.removeClipboardListener(listener_);
}

std::chrono::milliseconds X11Pasteboard::readLimit() const {
    return kMostAnswersInARead * reader_->answerLimit();
}

bool X11Pasteboard::setText(const std::string& text) {
    const bool written = toolkit_.setText(text);
    // Counted at once: the owner's change is heard on the key connection only later.
    ++changeCount_;
    return written;
}

std::optional<std::string> X11Pasteboard::text() const {
    Kept kept({kMostBytes, 0});
    Reader::Outcome outcome = Reader::Outcome::unreadable;
    bool toolkitOwns = false;
    {
        std::lock_guard lock(reader_->mutex);
        outcome = reader_->read(kept, Clock::now() + readLimit(), isToolkitWindow_, toolkitOwns);
        if (outcome == Reader::Outcome::unreadable) reader_->drop();
    }
    if (toolkitOwns) return toolkit_.text();
    if (outcome == Reader::Outcome::read && kept.clipped())
        outcome = Reader::Outcome::unreadable; // too large
    if (outcome == Reader::Outcome::unreadable) ++changeCount_;
    if (outcome != Reader::Outcome::read) return std::nullopt;
    const PasteboardExcerpt whole = kept.excerpt();
    return std::string(whole.head);
}

bool X11Pasteboard::judgeText(ExcerptBounds bounds, const Judge& judge) {
    // The toolkit serves this program's own copies when asked through the server: the main thread,
    // where it answers, does not wait for the read.
    reads_.run([reader = reader_, bounds, judge, weak = std::weak_ptr<X11Pasteboard*>(self_),
                limit = readLimit()]() -> std::function<void()> {
        Kept kept(bounds);
        Reader::Outcome outcome = Reader::Outcome::unreadable;
        {
            std::lock_guard lock(reader->mutex);
            bool toolkitOwns = false;
            outcome = reader->read(kept, Clock::now() + limit, {}, toolkitOwns);
            if (outcome == Reader::Outcome::unreadable) reader->drop();
        }
        std::function<void()> then;
        if (outcome == Reader::Outcome::read) {
            const PasteboardExcerpt excerpt = kept.excerpt();
            then = judge(excerpt);
        } else {
            then = judge(std::nullopt);
        }
        return [weak, unreadable = outcome == Reader::Outcome::unreadable, then = std::move(then)] {
            auto self = weak.lock();
            if (!self || !*self) return;
            if (unreadable) ++(*self)->changeCount_;
            if (then) then();
        };
    });
    return false;
}

} // namespace qc
