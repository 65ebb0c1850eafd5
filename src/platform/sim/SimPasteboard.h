#pragma once

#include "platform/Pasteboard.h"

#include <vector>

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
    bool judgeText(ExcerptBounds bounds, const Judge& judge) override {
        if (!answerLater) return Pasteboard::judgeText(bounds, judge);
        waitingReads_.push_back(judge);
        return false;
    }
    // Answers the reads for judging that wait, with the text as it is now, in the order they came.
    void answerReads() {
        auto waiting = std::move(waitingReads_);
        waitingReads_.clear();
        for (const Judge& judge : waiting)
            Pasteboard::judgeText({}, judge);
    }
    std::size_t readsWaiting() const { return waitingReads_.size(); }
    // Another application copies something that is not text (a picture): the text is gone.
    void setPicture() {
        text_.reset();
        ++changeCount_;
    }

    bool failWrites = false;
    // Reads for judging wait until the test answers them (answerReads), as where the text is asked of
    // another program; otherwise they are answered at once.
    bool answerLater = false;

private:
    std::optional<std::string> text_;
    std::int64_t changeCount_ = 0;
    std::vector<Judge> waitingReads_;
};

} // namespace qc
