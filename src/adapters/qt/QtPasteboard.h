#pragma once

#include "platform/Pasteboard.h"

#include <QMetaObject>

namespace qc {

// The pasteboard on the Qt clipboard (on X11 the CLIPBOARD selection, not the primary one). The change
// count grows on every change Qt announces, this program's own writes and other programs' alike. A
// QGuiApplication must exist first.
class QtPasteboard final : public Pasteboard {
public:
    QtPasteboard();
    ~QtPasteboard() override;
    QtPasteboard(const QtPasteboard&) = delete;
    QtPasteboard& operator=(const QtPasteboard&) = delete;

    std::optional<std::string> text() const override;
    [[nodiscard]] bool setText(const std::string& text) override;
    std::int64_t changeCount() const override { return changeCount_; }

private:
    std::int64_t changeCount_ = 0;
    QMetaObject::Connection changed_;
};

} // namespace qc
