#include "adapters/qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <string.h>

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
    // Clipboard text may be a secret: the copies made here on its way out are cleared before they are
    // freed. (The clipboard's own copy belongs to Qt and the application that owns the selection.)
    QString text = data->text();
    QByteArray utf8 = text.toUtf8();
    std::string result(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    if (!text.isEmpty() && !text.isDetached()) text = QString(); // shared with Qt's copy: not ours to clear
    if (!text.isEmpty()) explicit_bzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    return result;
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
