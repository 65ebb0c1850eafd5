#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qc {

// A clipboard text as a read for judging kept it: the whole text, or, when `clipped`, its first bytes
// (head) and its last (tail), the bytes between left out. Either end may cut a UTF-8 sequence.
struct PasteboardExcerpt {
    std::string_view head;
    std::string_view tail;
    bool clipped = false;
};

// How much of a long text a read for judging keeps: a text of more than headBytes + tailBytes bytes may
// be kept as its first headBytes and its last tailBytes.
struct ExcerptBounds {
    std::size_t headBytes = 0;
    std::size_t tailBytes = 0;
};

// The general pasteboard (the system clipboard).
class Pasteboard {
public:
    // Judges what a read kept, on whatever thread the read ran; returns what to run on the main thread
    // with the verdict. The text is the pasteboard's: it is wiped once the judge returns.
    using Judge = std::function<std::function<void()>(const std::optional<PasteboardExcerpt>&)>;

    virtual ~Pasteboard() = default;
    // The plain text on the pasteboard; absent when it holds none.
    virtual std::optional<std::string> text() const = 0;
    // Replaces the whole content with plain text. False when the system refused the write; the content
    // is then not known to be this text.
    [[nodiscard]] virtual bool setText(const std::string& text) = 0;
    // Grows with every change of the content, by this process or any other.
    virtual std::int64_t changeCount() const = 0;

    // Reads the text and hands it to `judge` (absent when the pasteboard holds none or it could not be
    // read), then runs what the judge returned on the main thread. Where the text is at hand (this
    // default) all of it happens before the call returns, with the whole text, and the result is true.
    // A pasteboard whose text must be asked of another program reads and judges off the main thread,
    // keeping no more of a long text than `bounds` needs, and posts the verdict to the main loop: the
    // result is false, and the main thread goes on meanwhile.
    virtual bool judgeText(ExcerptBounds bounds, const Judge& judge);
};

// Overwrites memory that held clipboard text, in a way the compiler keeps.
void wipePasteboardText(std::string& text);

} // namespace qc
