#pragma once

#include "adapters/x11input/X11Connection.h"
#include "platform/Background.h"
#include "platform/Pasteboard.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qc {

// The pasteboard on X11 (the CLIPBOARD selection), judged in the same order as the paste keys. The
// toolkit learns of another owner on a connection of its own, later than the key connection may see a
// paste key pressed right after a copy; a guard that asked the toolkit would judge the clipboard as it
// was before the copy. Here the change count follows the owner's changes heard on the key connection
// (X11Connection), so when a press is handled every change made before it is counted, and the text is
// asked of the owner itself at that moment.
//
// The text is read on a connection of its own, into a property of a small unmapped window, so that no
// answer mixes with the key connection's events; the server handles that request after the press was
// sent to us, so the text is at least as new as the press. The owner is another program, which may send
// a huge text, send parts for ever or never answer: judgeText reads and judges on a worker (`reads`),
// never on the main thread, keeps no more of a long text than its bounds ask, and gives the owner
// `answerLimit` for each answer and a few of them for the whole read, however fast the parts come. The
// toolkit answers for this program's own copies on the main thread, which is free meanwhile.
//
// text() reads on the calling thread, for callers that may wait; when the toolkit's own window owns
// the clipboard (this program copied) it comes from the toolkit instead, as the owner would be this
// very thread, waiting for itself. Writes go through the toolkit, whose window must own the selection.
//
// Texts may be secrets: every copy made here on the way out is cleared before it is freed, and
// nothing is logged.
class X11Pasteboard final : public Pasteboard {
public:
    // Whether a window belongs to the toolkit's own connection.
    using ToolkitWindow = std::function<bool(std::uint32_t window)>;

    // `reads` runs the reads for judging; a worker of their own, as one may wait for seconds.
    X11Pasteboard(X11Connection& keys, Pasteboard& toolkit, ToolkitWindow isToolkitWindow, Background& reads,
                  std::chrono::milliseconds answerLimit = std::chrono::seconds(1));
    // A read under way gives up at once; its verdict is never delivered.
    ~X11Pasteboard() override;
    X11Pasteboard(const X11Pasteboard&) = delete;
    X11Pasteboard& operator=(const X11Pasteboard&) = delete;

    // The key connection follows the clipboard's owner (the server has XFixes): otherwise the toolkit's
    // pasteboard serves alone.
    bool usable() const { return listener_ != 0 && keys_.usable(); }

    // Absent when the clipboard holds no text. A clipboard that cannot be read (its owner does not
    // answer in time, the server connection fails, it is larger than the most a read takes) reads as
    // absent too, and counts as a change, so that the next reader asks again rather than keeping what
    // it judged from nothing.
    std::optional<std::string> text() const override;
    [[nodiscard]] bool setText(const std::string& text) override;
    std::int64_t changeCount() const override { return changeCount_; }
    // Off the main thread, as said above; a text that cannot be read is judged as absent and counts as
    // a change, as with text().
    bool judgeText(ExcerptBounds bounds, const Judge& judge) override;

    // The longest a whole read may take, the owner's parts included.
    std::chrono::milliseconds readLimit() const;

    class Reader;

private:
    X11Connection& keys_;
    Pasteboard& toolkit_;
    ToolkitWindow isToolkitWindow_;
    Background& reads_;
    int listener_ = 0;
    mutable std::int64_t changeCount_ = 0;
    // The reading connection, shared with the read under way so that it outlives this object.
    std::shared_ptr<Reader> reader_;
    std::shared_ptr<X11Pasteboard*> self_ = std::make_shared<X11Pasteboard*>(this);
};

} // namespace qc
