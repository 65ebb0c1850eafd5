#pragma once

#include "platform/Signal.h"

#include <string>
#include <string_view>

namespace qc {

// The words of the desktop the program runs on. The program's texts are written for one desktop: its
// permissions, its settings application, its keys and its menu bar. Another desktop answers each such
// text with what is true there; a text it has no words of its own for is shown as written. The text
// itself is the key, as in a translation catalogue, so the views keep their texts where they use them.
class Wording {
public:
    virtual ~Wording() = default;
    // This desktop's words for a text, or a longer text with this desktop's words put in for the
    // sentences it words otherwise (a note that ends in a service's own reason, a stored status line).
    // `detail` is what the text is about or a fact this desktop's words may name where the written text
    // does not (the permission a warning is about, the reason a service gave); the text as written
    // leaves it out.
    virtual std::string text(std::string_view written, std::string_view detail) const {
        (void)detail;
        return std::string(written);
    }
    // A line of phrases written to follow one another, made as the program runs ("wallpaper covered ·
    // Focus requested."): as composed, or begun as this desktop begins a sentence.
    virtual std::string sentence(std::string_view phrases) const { return std::string(phrases); }

    // The user asked to look again (a Re-check): facts about the desktop the words keep for a while are
    // asked afresh, and `changed` follows if they changed.
    virtual void askAgain() const {}

    // Sent on the main thread when a fact the words depend on changed (the desktop's do-not-disturb
    // came or went), so that the views showing them evaluate again without waiting for another cause.
    // Mutable: the words are read through a const reference, and hearing of their change alters none.
    Signal<>& changed() const { return changed_; }

private:
    mutable Signal<> changed_;
};

} // namespace qc
