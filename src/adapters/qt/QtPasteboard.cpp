#include "adapters/qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qc {

QtPasteboard::QtPasteboard() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        changed_ = QObject::connect(clipboard, &QClipboard::changed, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard) ++changeCount_;
        });
    }
}

QtPasteboard::~QtPasteboard() {
    QObject::disconnect(changed_);
}

std::optional<std::string> QtPasteboard::text() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

bool QtPasteboard::setText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QString wanted = QString::fromStdString(text);
    clipboard->setText(wanted, QClipboard::Clipboard);
    // Qt reports no failure of its own: the write held when the clipboard reads back what was written.
    return clipboard->text(QClipboard::Clipboard) == wanted;
}

} // namespace qc
