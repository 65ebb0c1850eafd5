#pragma once

#include "adapters/x11input/X11Connection.h"
#include "platform/Pasteboard.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct xcb_connection_t;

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
// sent to us, so the text is at least as new as the press. An owner gets `answerLimit` to answer each
// step: one that never answers does not hang the program. When the toolkit's own window owns the
// clipboard (this program copied), the text comes from the toolkit instead: the owner would be this
// very thread, waiting for itself. Writes go through the toolkit, whose window must own the selection.
//
// Texts may be secrets: every copy made here on the way out is cleared before it is freed, and
// nothing is logged.
class X11Pasteboard final : public Pasteboard {
public:
    // Whether a window belongs to the toolkit's own connection.
    using ToolkitWindow = std::function<bool(std::uint32_t window)>;

    X11Pasteboard(X11Connection& keys, Pasteboard& toolkit, ToolkitWindow isToolkitWindow,
                  std::chrono::milliseconds answerLimit = std::chrono::seconds(1));
    ~X11Pasteboard() override;
    X11Pasteboard(const X11Pasteboard&) = delete;
    X11Pasteboard& operator=(const X11Pasteboard&) = delete;

    // The key connection follows the clipboard's owner (the server has XFixes): otherwise the toolkit's
    // pasteboard serves alone.
    bool usable() const { return listener_ != 0 && keys_.usable(); }

    // Absent when the clipboard holds no text. A clipboard that cannot be read (its owner does not
    // answer in time, the server connection fails) reads as absent too, and counts as a change, so that
    // the next reader asks again rather than keeping what it judged from nothing.
    std::optional<std::string> text() const override;
    [[nodiscard]] bool setText(const std::string& text) override;
    std::int64_t changeCount() const override { return changeCount_; }

private:
    enum class Outcome { read, refused, unreadable };
    Outcome read(std::optional<std::string>& into) const;
    Outcome convert(std::uint32_t target, std::optional<std::string>& into) const;
    Outcome readIncrementally(std::string& into) const;
    bool open() const;

    struct ConnectionCloser {
        void operator()(xcb_connection_t* connection) const;
    };
    struct Atoms {
        std::uint32_t clipboard = 0, utf8 = 0, text = 0, incr = 0, property = 0;
    };

    X11Connection& keys_;
    Pasteboard& toolkit_;
    ToolkitWindow isToolkitWindow_;
    std::chrono::milliseconds answerLimit_;
    int listener_ = 0;
    mutable std::int64_t changeCount_ = 0;
    // The reading connection, opened on the first read and dropped after one that failed, so that a late
    // answer to it never passes for the answer to a later request.
    mutable std::unique_ptr<xcb_connection_t, ConnectionCloser> reader_;
    mutable std::uint32_t window_ = 0;
    mutable Atoms atoms_;
};

} // namespace qc
