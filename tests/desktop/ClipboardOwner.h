#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qc::test {

// Another application on an X server: owns the clipboard with a text and answers requests for it on a
// thread of its own, the way a well-behaved program does or the way a hostile one might.
class ClipboardOwner {
public:
    enum class Offers {
        utf8,        // the text as UTF-8, in one property
        utf8InParts, // as UTF-8 in parts of partBytes (the INCR protocol of large texts)
        latin1Only,  // as ISO Latin-1 only (an older program)
        nothing,     // never answers
        endlessParts // announces a text in parts, then sends one-byte parts for ever, as fast as taken
    };

    explicit ClipboardOwner(const std::string& display);
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool connected() const { return serving_.joinable(); }

    // Takes the clipboard with text; a text larger than the server takes in one request is written to
    // the property in pieces before the answer.
    void copy(const std::string& text, Offers offers, std::size_t partBytes = 4096);
    // Takes the clipboard with text and, on the same connection right after it, types Control and the
    // key: the server handles the two back to back, with nothing to wait for between them.
    void copyThenPaste(const std::string& text, Offers offers, std::uint8_t control, std::uint8_t key);
    // Stores text in a property of the owner's own window, as answering a request for it whole would,
    // with nobody asking; returns once the server has it.
    void storeOnOwnWindow(const std::string& text);
    // The parts sent since the start.
    std::size_t partsSent() const { return partsSent_; }

private:
    xcb_atom_t atom(const char* name);
    void serve();
    void answer(const xcb_selection_request_event_t& request);
    void sendPart(const xcb_property_notify_event_t& notify);
    static std::string latin1Of(const std::string& utf8);

    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, utf8_ = 0, targets_ = 0, incr_ = 0;
    struct InParts {
        xcb_window_t requestor;
        xcb_atom_t property;
        std::size_t sent;
    };
    std::optional<InParts> inParts_;
    std::mutex mutex_;
    std::string text_;
    Offers offers_ = Offers::utf8;
    std::size_t partBytes_ = 4096;
    std::size_t piece_ = 0; // the most one request writes of a property
    std::atomic<std::size_t> partsSent_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread serving_;
};

} // namespace qc::test
