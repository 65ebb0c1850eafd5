/*
 * Plays a second X client that owns the clipboard, with a thread that answers what other clients
 * ask of it. The public calls set the text and the way it is offered under mutex_, then claim the
 * selection; serve picks up the resulting events and passes requests to answer and property
 * changes to sendPart. A text sent in parts begins in answer, which fills inParts_, and moves on
 * one part each time the requestor deletes the property. The caller's thread and the serving
 * thread share the connection as well as the fields the mutex guards.
 */
#include "ClipboardOwner.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <utility>

namespace qc::test {

namespace {
// The most one request writes of a property here: a server copies the whole property at each append,
// so a huge text goes in few large pieces.
constexpr std::size_t kPiece = std::size_t{8} << 20;
} // namespace

ClipboardOwner::ClipboardOwner(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The atoms and piece_ are settled before the thread starts and not changed afterwards, so it
    // reads them without a lock.
    clipboard_ = atom("CLIPBOARD");
    utf8_ = atom("UTF8_STRING");
    targets_ = atom("TARGETS");
    incr_ = atom("INCR");
    // Asked once, this also turns on the requests larger than the core protocol's (BIG-REQUESTS).
    piece_ = std::min<std::size_t>(kPiece, std::size_t{xcb_get_maximum_request_length(c_)} * 4 - 64);
    serving_ = std::thread([this] { serve(); });
}

ClipboardOwner::~ClipboardOwner() {
    // The thread uses the connection, so it has to end before the disconnect; serve sees stop_
    // after a poll of at most 20 ms.
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    xcb_disconnect(c_);
}

void ClipboardOwner::copy(const std::string& text, Offers offers, std::size_t partBytes) {
    {
        std::lock_guard lock(mutex_);
        text_ = text;
        offers_ = offers;
        // At least one byte, because an empty part is the sign that the text is complete.
        partBytes_ = std::max<std::size_t>(1, partBytes);
        // A transfer under way is dropped: its offset belongs to the former text and could lie
        // past the end of the new one.
        inParts_.reset();
    }
    // Claimed after the text is in place, so that a request arriving at once finds the new one.
    xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(c_);
}

void ClipboardOwner::storeOnOwnWindow(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::size_t at = 0;
    // The body runs at least once, so an empty text still replaces what the property held.
    do {
        const std::size_t piece = std::min(piece_, text.size() - at);
        xcb_change_property(c_, at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, window_, utf8_, utf8_,
                            8, static_cast<std::uint32_t>(piece), text.data() + at);
        at += piece;
    } while (at < text.size());
    // The server handles a connection's requests in order, so the reply to this harmless question
    // shows that the writes before it are done.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

// control and key are keycodes of the server's keyboard, not characters. partBytes_ keeps the
// value of the last copy.
void ClipboardOwner::copyThenPaste(const std::string& text, Offers offers, std::uint8_t control,
                                   std::uint8_t key) {
    {
        std::lock_guard lock(mutex_);
        text_ = text;
        offers_ = offers;
        inParts_.reset();
    }
    xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
    // Control goes down first and comes up last, so that the key is pressed and released while it
    // is held. The claim and the four key events leave in the same order on one connection.
    for (auto [type, code] : {std::pair{XCB_KEY_PRESS, control},
                              {XCB_KEY_PRESS, key},
                              {XCB_KEY_RELEASE, key},
                              {XCB_KEY_RELEASE, control}})
        xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
}

// Waits for the server's reply, creating the atom if the name is new to it; without a reply the
// result is XCB_ATOM_NONE.
xcb_atom_t ClipboardOwner::atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

void ClipboardOwner::serve() {
    while (!stop_) {
        pollfd readable{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&readable, 1, 20);
        // Runs even when poll reports nothing, since a wait for a reply on the other thread may
        // already have moved events from the socket into xcb's queue.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            // The top bit only marks events sent by another client, so it is masked off before
            // comparing.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                sendPart(*reinterpret_cast<xcb_property_notify_event_t*>(event));
            std::free(event);
        }
        if (xcb_connection_has_error(c_)) return;
    }
}

void ClipboardOwner::answer(const xcb_selection_request_event_t& request) {
    std::lock_guard lock(mutex_);
    // Without any notification the requestor is left waiting, unlike the refusal further down,
    // which is sent.
    if (offers_ == Offers::nothing) return;
    const xcb_atom_t textTarget = offers_ == Offers::latin1Only ? xcb_atom_t{XCB_ATOM_STRING} : utf8_;
    const bool inParts = offers_ == Offers::utf8InParts || offers_ == Offers::endlessParts;
    xcb_atom_t property = request.property;
    if (request.target == targets_) {
        const xcb_atom_t offered[] = {targets_, textTarget};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                            offered);
    } else if (request.target == textTarget && inParts) {
        // The requestor's deletion of each part asks for the next.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Must come before the announcement: a deletion made before these events are selected
        // would go unreported, and the transfer would stand still.
        xcb_change_window_attributes(c_, request.requestor, XCB_CW_EVENT_MASK, &events);
        const auto size = static_cast<std::uint32_t>(text_.size());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_, 32, 1, &size);
        // One transfer is tracked at a time; a new request in parts takes the place of the last.
        inParts_ = {request.requestor, property, 0};
    } else if (request.target == textTarget) {
        std::string bytes = text_;
        if (offers_ == Offers::latin1Only) bytes = latin1Of(text_);
        // In pieces: the first replaces, the others append.
        std::size_t at = 0;
        do {
            const std::size_t piece = std::min(piece_, bytes.size() - at);
            xcb_change_property(c_, at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, request.requestor,
                                property, textTarget, 8, static_cast<std::uint32_t>(piece),
                                bytes.data() + at);
            at += piece;
        } while (at < bytes.size());
    } else {
        // No property in the notification tells the requestor that this target is refused.
        property = XCB_ATOM_NONE;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    // Sent after the property is written, because the requestor reads it as soon as it is told.
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c_);
}

void ClipboardOwner::sendPart(const xcb_property_notify_event_t& notify) {
    std::lock_guard lock(mutex_);
    // Writing a part changes the property too and raises an event of its own; only a deletion by
    // the requestor may bring the next part.
    if (!inParts_ || notify.window != inParts_->requestor || notify.atom != inParts_->property ||
        notify.state != XCB_PROPERTY_DELETE)
        return;
    // inParts_ stays set here, so each deletion brings another byte until a new copy resets it.
    if (offers_ == Offers::endlessParts) {
        static constexpr char kByte = 'x';
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, inParts_->requestor, inParts_->property, utf8_, 8, 1,
                            &kByte);
        ++partsSent_;
        xcb_flush(c_);
        return;
    }
    const std::size_t bytes = std::min(partBytes_, text_.size() - inParts_->sent);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, inParts_->requestor, inParts_->property, utf8_, 8,
                        static_cast<std::uint32_t>(bytes), text_.data() + inParts_->sent);
    inParts_->sent += bytes;
    ++partsSent_;
    // The empty part ends the transfer and is counted as well. With 10000 bytes and parts of 4096,
    // the parts are 4096, 4096, 1808 and 0, so partsSent_ grows by 4.
    if (bytes == 0) inParts_.reset();
    xcb_flush(c_);
}

// Meant for characters up to U+00FF, which take at most two bytes in UTF-8.
std::string ClipboardOwner::latin1Of(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80 || i + 1 == utf8.size()) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        // Joins the low five bits of the first byte to the low six of the second: C3 A9 gives 3 <<
        // 6 | 0x29 = E9, the Latin-1 é.
        out.push_back(static_cast<char>(((b & 0x1f) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3f)));
    }
    return out;
}

} // namespace qc::test
