// The pasteboard the paste guard reads on X11, against a virtual X server the suite starts, with Qt on
// it as in the program: another application takes the clipboard and, at once, a paste key is pressed.
// The press must be judged against the new clipboard, whichever of the program's two connections the
// server wrote to first.
#include "QtOnVirtualDisplay.h"

#include "adapters/qt/QtPasteboard.h"
#include "adapters/x11input/X11Connection.h"
#include "adapters/x11input/X11KeyEvents.h"
#include "adapters/x11input/X11Pasteboard.h"
#include "platform/sim/SimRunLoop.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>

namespace qc::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kKeysymV = 'v';
constexpr std::uint32_t kKeysymControl = 0xffe3;

// A text of the form of an access token, made here rather than written out.
std::string tokenOf(char fill) {
    return "ghp_" + std::string(36, fill);
}

// Another application: owns the clipboard with a text and answers requests for it on a thread of its
// own. It offers the text as UTF-8, as UTF-8 in parts (the INCR protocol of large texts), as ISO
// Latin-1 only (an older program), or answers nothing at all.
class OtherApplication {
public:
    enum class Offers { utf8, utf8InParts, latin1Only, nothing };

    explicit OtherApplication(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        utf8_ = atom("UTF8_STRING");
        targets_ = atom("TARGETS");
        incr_ = atom("INCR");
        serving_ = std::thread([this] { serve(); });
    }
    ~OtherApplication() {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        xcb_disconnect(c_);
    }
    OtherApplication(const OtherApplication&) = delete;
    OtherApplication& operator=(const OtherApplication&) = delete;

    bool connected() const { return serving_.joinable(); }

    // Takes the clipboard with text and, on the same connection right after it, types Control and the
    // key: the server handles the two back to back, with nothing to wait for between them.
    void copyThenPaste(const std::string& text, Offers offers, std::uint8_t control, std::uint8_t key) {
        {
            std::lock_guard lock(mutex_);
            text_ = text;
            offers_ = offers;
        }
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        for (auto [type, code] : {std::pair{XCB_KEY_PRESS, control},
                                  {XCB_KEY_PRESS, key},
                                  {XCB_KEY_RELEASE, key},
                                  {XCB_KEY_RELEASE, control}})
            xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    void serve() {
        while (!stop_) {
            pollfd readable{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&readable, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                    sendPart(*reinterpret_cast<xcb_property_notify_event_t*>(event));
                std::free(event);
            }
            if (xcb_connection_has_error(c_)) return;
        }
    }

    void answer(const xcb_selection_request_event_t& request) {
        std::lock_guard lock(mutex_);
        if (offers_ == Offers::nothing) return;
        const xcb_atom_t textTarget = offers_ == Offers::latin1Only ? xcb_atom_t{XCB_ATOM_STRING} : utf8_;
        xcb_atom_t property = request.property;
        if (request.target == targets_) {
            const xcb_atom_t offered[] = {targets_, textTarget};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                offered);
        } else if (request.target == textTarget && offers_ == Offers::utf8InParts) {
            // The requestor's deletion of each part asks for the next.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, request.requestor, XCB_CW_EVENT_MASK, &events);
            const auto size = static_cast<std::uint32_t>(text_.size());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_, 32, 1, &size);
            inParts_ = {request.requestor, property, 0};
        } else if (request.target == textTarget) {
            std::string bytes = text_;
            if (offers_ == Offers::latin1Only) bytes = latin1Of(text_);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, textTarget, 8,
                                static_cast<std::uint32_t>(bytes.size()), bytes.data());
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(c_);
    }

    // Next part of a text sent in parts, once the last was taken; an empty part ends it.
    void sendPart(const xcb_property_notify_event_t& notify) {
        std::lock_guard lock(mutex_);
        if (!inParts_ || notify.window != inParts_->requestor || notify.atom != inParts_->property ||
            notify.state != XCB_PROPERTY_DELETE)
            return;
        constexpr std::size_t kPart = 4096;
        const std::size_t bytes = std::min(kPart, text_.size() - inParts_->sent);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, inParts_->requestor, inParts_->property, utf8_, 8,
                            static_cast<std::uint32_t>(bytes), text_.data() + inParts_->sent);
        inParts_->sent += bytes;
        if (bytes == 0) inParts_.reset();
        xcb_flush(c_);
    }

    // The UTF-8 text's characters below U+0100, one byte each.
    static std::string latin1Of(const std::string& utf8) {
        std::string out;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            if (b < 0x80 || i + 1 == utf8.size()) {
                out.push_back(static_cast<char>(b));
                continue;
            }
            out.push_back(
                static_cast<char>(((b & 0x1f) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3f)));
        }
        return out;
    }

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
    std::atomic<bool> stop_ = false;
    std::thread serving_;
};

class X11PasteboardTest : public QtOnVirtualDisplay {
protected:
    static void SetUpTestSuite() { startDisplayAndApplication("qc-x11-pasteboard-"); }

    void SetUp() override {
        QtOnVirtualDisplay::SetUp();
        if (IsSkipped()) return;
        keys = std::make_unique<X11Connection>(runLoop, screen->display().c_str());
        ASSERT_TRUE(keys->usable());
        other = std::make_unique<OtherApplication>(screen->display());
        ASSERT_TRUE(other->connected());
        qt = std::make_unique<QtPasteboard>();
    }

    // The guard's pasteboard as the program makes it: Qt's, read through the key connection.
    std::unique_ptr<X11Pasteboard> pasteboardOnKeys(std::chrono::milliseconds answerLimit = 1s) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const xcb_setup_t* setup = xcb_get_setup(x11->connection());
        return std::make_unique<X11Pasteboard>(
            *keys, *qt,
            [base = setup->resource_id_base, mask = setup->resource_id_mask](std::uint32_t w) {
                return (w & ~mask) == base;
            },
            answerLimit);
    }

    // What the pasteboard said while the tap held a press.
    struct AtPress {
        std::int64_t changeCount = -1;
        std::optional<std::string> text;
    };

    // The other application copies text and pastes at once; the tap reads the pasteboard when the press
    // comes. Qt's events are taken in between, as the program's main loop does.
    std::optional<AtPress> copyThenPaste(const std::string& text, OtherApplication::Offers offers,
                                         Pasteboard& pasteboard) {
        X11KeyEvents keyEvents(*keys);
        std::optional<AtPress> seen;
        auto tap = keyEvents.tapKeyDowns([&](const KeyEvent&) {
            seen = AtPress{pasteboard.changeCount(), pasteboard.text()};
            return KeyDisposition::swallow;
        });
        tap->setEnabled(true);
        if (!tap->isEnabled()) return std::nullopt;
        other->copyThenPaste(text, offers, keys->keycodesOf(kKeysymControl).at(0),
                             keys->keycodesOf(kKeysymV).at(0));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            // The key connection first when both have something, as when its socket wakes the loop first.
            keys->dispatchPending();
            QCoreApplication::processEvents();
            pollfd readable{keys->fd(), POLLIN, 0};
            ::poll(&readable, 1, 5);
        }
        return seen;
    }

    SimRunLoop runLoop;
    std::unique_ptr<X11Connection> keys;
    std::unique_ptr<OtherApplication> other;
    std::unique_ptr<QtPasteboard> qt;
};

TEST_F(X11PasteboardTest, APasteRightAfterAnotherApplicationsCopyIsJudgedOnTheNewText) {
    auto pasteboard = pasteboardOnKeys();
    ASSERT_TRUE(pasteboard->usable());
    struct Case {
        const char* name;
        std::string text;
        OtherApplication::Offers offers;
    };
    // The same owner each time: a copy counts even when the owning window stays the same.
    const std::vector<Case> cases{
        {"a token as UTF-8", tokenOf('a'), OtherApplication::Offers::utf8},
        {"another copy by the same owner", tokenOf('b'), OtherApplication::Offers::utf8},
        {"a text offered only as ISO Latin-1", "café crème", OtherApplication::Offers::latin1Only},
        {"a large text sent in parts", std::string(20000, 'x') + " " + tokenOf('c'),
         OtherApplication::Offers::utf8InParts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = pasteboard->changeCount();
        const auto atPress = copyThenPaste(c.text, c.offers, *pasteboard);
        ASSERT_TRUE(atPress) << "the tap never saw the press";
        EXPECT_GT(atPress->changeCount, before) << "the copy had not been counted when the key was handled";
        EXPECT_EQ(atPress->text, c.text);
    }
}

TEST_F(X11PasteboardTest, ThisProgramsOwnCopyIsReadThroughQt) {
    auto pasteboard = pasteboardOnKeys();
    const std::int64_t before = pasteboard->changeCount();
    ASSERT_TRUE(pasteboard->setText("words of our own"));
    EXPECT_GT(pasteboard->changeCount(), before);
    // Asked of the owner, Qt on this very thread, it could never answer while the read waits.
    EXPECT_EQ(pasteboard->text(), "words of our own");
}

TEST_F(X11PasteboardTest, AnOwnerThatNeverAnswersLeavesTheClipboardUnjudged) {
    auto pasteboard = pasteboardOnKeys(200ms);
    const auto atPress = copyThenPaste("never sent", OtherApplication::Offers::nothing, *pasteboard);
    ASSERT_TRUE(atPress) << "the tap never saw the press";
    EXPECT_EQ(atPress->text, std::nullopt);
    EXPECT_GT(pasteboard->changeCount(), atPress->changeCount)
        << "a verdict on nothing would be kept for this clipboard";

    const auto answered = copyThenPaste(tokenOf('a'), OtherApplication::Offers::utf8, *pasteboard);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->text, tokenOf('a')) << "the next read asks again";
}

} // namespace
} // namespace qc::test
