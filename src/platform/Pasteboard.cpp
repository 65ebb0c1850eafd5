#include "platform/Pasteboard.h"

namespace qc {

void wipePasteboardText(std::string& text) {
    // All of the buffer, up to its capacity: what it held before it shrank is there too.
    text.resize(text.capacity());
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    text.clear();
}

bool Pasteboard::judgeText(ExcerptBounds, const Judge& judge) {
    // Read in place, not moved out of the optional: a move would leave a short text's bytes behind in
    // the optional's own buffer, unwiped.
    std::optional<std::string> text = this->text();
    std::function<void()> then =
        judge(text ? std::optional<PasteboardExcerpt>(PasteboardExcerpt{*text, {}, false}) : std::nullopt);
    if (text) wipePasteboardText(*text);
    if (then) then();
    return true;
}

} // namespace qc
