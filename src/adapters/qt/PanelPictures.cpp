#include "adapters/qt/PanelPictures.h"

#include "platform/Panels.h"

#include <QPainter>
#include <algorithm>

namespace qc {

QImage PanelPictures::load(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    return QImage(QStringLiteral(":/pictures/") + QString::fromStdString(name));
}

QImage PanelPictures::drawnAt(const std::string& name, QSize size, QColor fill) {
    // A copy held by nothing but this list is no longer drawn by any panel.
    std::erase_if(entries_, [](const Entry& entry) { return entry.image.isDetached(); });
    const QRgb fillKey = fill.rgba();
    for (const Entry& entry : entries_) {
        if (entry.name == name && entry.size == size && entry.fill == fillKey) return entry.image;
    }
    if (size.isEmpty()) return {};
    const QImage picture = load(name);
    if (picture.isNull()) return {};
    ++decodes_;
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(fill);
    const auto rect = aspectFillRect(
        ScreenRect{0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())},
        picture.width(), picture.height());
    if (rect) {
        QPainter scaler(&drawn);
        scaler.setRenderHint(QPainter::SmoothPixmapTransform);
        scaler.setCompositionMode(QPainter::CompositionMode_Source);
        scaler.drawImage(QRectF(rect->x, rect->y, rect->width, rect->height), picture);
    }
    entries_.push_back(Entry{name, size, fillKey, drawn});
    return drawn;
}

} // namespace qc
