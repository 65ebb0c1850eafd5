#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <string>
#include <vector>

namespace qc {

// The pictures panels draw, kept only as they are drawn. A picture is read from the application's
// resources straight at the size a panel draws it (the JPEG decoder scales while it decodes), so the
// whole picture is never held: the studio picture would take some 20 MB decoded, its copy at the size
// of a screen a fifth of that. Panels of one size and fill (the desktop cover and the backdrop, both
// over the whole screen) share one copy; a copy that no panel holds any more is let go at the next
// request.
class PanelPictures {
public:
    // The picture called name, scaled to cover size (aspectFillRect) and centred over fill where it does
    // not reach; null when name finds no readable picture or size has no area.
    QImage drawnAt(const std::string& name, QSize size, QColor fill);

    // How many times a picture was read so far, and how many scaled copies are kept now.
    std::size_t decodes() const { return decodes_; }
    std::size_t kept() const { return entries_.size(); }

    // The whole decoded picture of a resource name (":/pictures/<name>"); names only: a name with a
    // path in it finds nothing.
    static QImage load(const std::string& name);

private:
    struct Entry {
        std::string name;
        QSize size;
        QRgb fill = 0;
        QImage image;
    };
    std::vector<Entry> entries_;
    std::size_t decodes_ = 0;
};

} // namespace qc
