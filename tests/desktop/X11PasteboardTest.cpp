// The pasteboard the paste guard reads on X11, against a virtual X server the suite starts, with Qt on
// it as in the program: another application takes the clipboard and, at once, a paste key is pressed.
// The press must be judged against the new clipboard, whichever of the program's two connections the
// server wrote to first.
#include "ClipboardOwner.h"
#include "QtOnVirtualDisplay.h"

#include "adapters/posix/ThreadBackground.h"
#include "adapters/qt/QtPasteboard.h"
#include "adapters/x11input/X11Connection.h"
#include "adapters/x11input/X11KeyEvents.h"
#include "adapters/x11input/X11Pasteboard.h"
#include "platform/sim/SimRunLoop.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <cstring>
#include <deque>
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

using OtherApplication = ClipboardOwner;

// The program's main loop as far as the pasteboard needs it: tasks posted from any thread (a worker's
// verdicts), run on the test's thread when it turns.
class PostedTasks final : public RunLoop {
public:
    Date now() const override { return Date::since1970(0); }
    Timer every(double, std::function<void()>) override { return {}; }
    Timer after(double, std::function<void()>) override { return {}; }
    void post(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(fn));
    }
    void runPosted() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks)
            task();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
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
            reads, answerLimit);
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
    PostedTasks mainTasks;
    ThreadBackground reads{mainTasks, 1};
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

// What a judge was handed, and where it ran.
struct Judged {
    bool text = false;
    bool clipped = false;
    std::size_t headBytes = 0;
    std::size_t tailBytes = 0;
    bool endsWithToken = false;
    bool offTheMainThread = false;
};

TEST_F(X11PasteboardTest, AnOwnersHugeTextEndlessPartsOrSilenceAreJudgedOffTheMainThreadWithinOneDeadline) {
    using Offers = ClipboardOwner::Offers;
    const std::string token = tokenOf('z');
    const std::string huge = std::string(std::size_t{50} << 20, 'x') + " " + token;
    // Bounds of the test's own, well below the text: only so much of it is kept.
    const ExcerptBounds bounds{std::size_t{1} << 20, std::size_t{1} << 20};
    struct Case {
        const char* name;
        Offers offers;
        std::size_t partBytes;
        std::chrono::milliseconds answerLimit; // the budget the test gives the owner
        bool read;
    };
    const std::vector<Case> cases{
        {"a 50 MB text set whole", Offers::utf8, 0, 10s, true},
        {"a 50 MB text in parts", Offers::utf8InParts, std::size_t{256} << 10, 10s, true},
        // Parts as fast as they are taken, for ever: the read's deadline ends it all the same.
        {"an owner that sends parts for ever", Offers::endlessParts, 1, 200ms, false},
        {"an owner that never answers", Offers::nothing, 0, 200ms, false},
    };
    const auto mainThread = std::this_thread::get_id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pasteboard = pasteboardOnKeys(c.answerLimit);
        const std::int64_t beforeCopy = pasteboard->changeCount();
        other->copy(huge, c.offers, c.partBytes);
        const auto heard = std::chrono::steady_clock::now() + 10s;
        while (pasteboard->changeCount() == beforeCopy && std::chrono::steady_clock::now() < heard) {
            pollfd readable{keys->fd(), POLLIN, 0};
            ::poll(&readable, 1, 5);
            keys->dispatchPending();
        }
        const std::int64_t before = pasteboard->changeCount();
        ASSERT_GT(before, beforeCopy) << "the copy was never heard";

        std::optional<Judged> judged;
        const bool atOnce = pasteboard->judgeText(
            bounds, [&](const std::optional<PasteboardExcerpt>& text) -> std::function<void()> {
                Judged j;
                j.offTheMainThread = std::this_thread::get_id() != mainThread;
                if (text) {
                    j.text = true;
                    j.clipped = text->clipped;
                    j.headBytes = text->head.size();
                    j.tailBytes = text->tail.size();
                    j.endsWithToken = text->tail.ends_with(" " + token);
                }
                return [&judged, j] { judged = j; };
            });
        EXPECT_FALSE(atOnce) << "read on the calling thread";
        // The main loop turns meanwhile; a read that never ends fails here rather than hanging.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!judged && std::chrono::steady_clock::now() < deadline) {
            mainTasks.runPosted();
            QCoreApplication::processEvents();
            keys->dispatchPending();
            pollfd readable{keys->fd(), POLLIN, 0};
            ::poll(&readable, 1, 5);
        }
        ASSERT_TRUE(judged) << "the read never ended";
        EXPECT_TRUE(judged->offTheMainThread);
        EXPECT_EQ(judged->text, c.read);
        if (c.read) {
            EXPECT_TRUE(judged->clipped);
            EXPECT_EQ(judged->headBytes, bounds.headBytes) << "no more is kept than the bounds ask";
            EXPECT_EQ(judged->tailBytes, bounds.tailBytes);
            EXPECT_TRUE(judged->endsWithToken) << "the tail is the text's end";
        } else {
            EXPECT_GT(pasteboard->changeCount(), before) << "a verdict on nothing would be kept";
        }
    }
}

} // namespace
} // namespace qc::test
