#include "adapters/qt/PanelPictures.h"

#include "platform/Panels.h"

#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <optional>

namespace qc {

namespace {

std::optional<QString> resourcePath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    return QStringLiteral(":/pictures/") + QString::fromStdString(name);
}

} // namespace

PanelPictures::PanelPictures() {
    letGo_.setSingleShot(true);
    QObject::connect(&letGo_, &QTimer::timeout, [this] { entries_.clear(); });
}

void PanelPictures::painted() {
    letGo_.start(0);
}

QImage PanelPictures::load(const std::string& name) {
    const auto path = resourcePath(name);
    return path ? QImage(*path) : QImage();
}

QImage PanelPictures::drawnAt(const std::string& name, QSize size, QColor fill) {
    // Asked for again, the copies stay for the paints to come.
    letGo_.start(keepUnpainted_);
    const QRgb fillKey = fill.rgba();
    for (const Entry& entry : entries_) {
        if (entry.name == name && entry.size == size && entry.fill == fillKey) return entry.image;
    }
    const auto path = resourcePath(name);
    if (size.isEmpty() || !path) return {};
    QImageReader reader(*path);
    const QSize whole = reader.size();
    const auto rect = aspectFillRect(
        ScreenRect{0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())},
        whole.width(), whole.height());
    if (!rect) return {};
    // Decoded at the size it is drawn: the decoder reads a reduced picture and scales what is left
    // smoothly, never holding the whole one.
    reader.setScaledSize(
        QSize(static_cast<int>(std::ceil(rect->width)), static_cast<int>(std::ceil(rect->height))));
    const QImage picture = reader.read();
    ++decodes_;
    if (picture.isNull()) return {};
    QImage drawn;
    if (picture.size() == size) {
        // The picture has the panel's proportions: read at its size, it is the copy.
        drawn = picture.convertToFormat(QImage::Format_RGB32);
    } else {
        drawn = QImage(size, QImage::Format_RGB32);
        drawn.fill(fill);
        QPainter painter(&drawn);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(rect->x, rect->y), picture);
    }
    entries_.push_back(Entry{name, size, fillKey, drawn});
    return drawn;
}

} // namespace qc
