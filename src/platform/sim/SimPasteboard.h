#pragma once

#include "platform/Pasteboard.h"

namespace qc {

// A pasteboard in memory. With failWrites set, writes are refused and change nothing.
class SimPasteboard final : public Pasteboard {
public:
    std::optional<std::string> text() const override { return text_; }
    bool setText(const std::string& text) override {
        if (failWrites) return false;
        text_ = text;
        ++changeCount_;
        return true;
    }
    std::int64_t changeCount() const override { return changeCount_; }
    // Another application copies something that is not text (a picture): the text is gone.
    void setPicture() {
        text_.reset();
        ++changeCount_;
    }

    bool failWrites = false;

private:
    std::optional<std::string> text_;
    std::int64_t changeCount_ = 0;
};

} // namespace qc
