#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qc {

// A text that never changes once made, shared by its copies: the occurrences of one repeating event
// hand over one description, not a copy each. Reads like std::optional<std::string>; none is no text.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::nullopt_t) {}
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(const std::optional<std::string>& text) {
        if (text) text_ = std::make_shared<const std::string>(*text);
    }

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Only where has_value(), as with std::optional.
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    std::string value_or(std::string fallback) const { return text_ ? *text_ : std::move(fallback); }
    std::optional<std::string> optional() const {
        return text_ ? std::optional<std::string>(*text_) : std::nullopt;
    }
    // Whether the two hold the very same text object (no comparison of the characters).
    bool sharesWith(const SharedText& other) const { return text_ == other.text_; }

    // Equal texts compare equal whether shared or not; none equals only none.
    friend bool operator==(const SharedText& a, const SharedText& b) {
        if (a.text_ == b.text_) return true;
        return a.text_ && b.text_ && *a.text_ == *b.text_;
    }

private:
    std::shared_ptr<const std::string> text_;
};

} // namespace qc
