#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace qc {

// The pictures panels draw, kept only until they are drawn. A picture is read from the application's
// resources straight at the size a panel draws it (the JPEG decoder scales while it decodes), so the
// whole picture is never held: the studio picture would take some 20 MB decoded, its copy at the size
// of a screen a fifth of that (5 MB at 1440x900). Panels of one size and fill (the desktop cover and the
// backdrop, both over the whole screen) share one copy. Once painted, a picture lives on in the window's
// backing store, which serves every expose, so the copies here go on the turn after a paint; a copy asked
// for ahead of a paint that never comes (a window wholly covered by another gets no expose) goes a few
// seconds after it was last asked for. A later paint (a new size, a panel shown again) reads the picture
// again, some 10 ms.
class PanelPictures {
public:
    PanelPictures();

    // The picture called name, scaled to cover size (aspectFillRect) and centred over fill where it does
    // not reach; null when name finds no readable picture or size has no area. Kept for the paints to
    // come.
    QImage drawnAt(const std::string& name, QSize size, QColor fill);
    // A panel painted its picture: the copies go on a later turn.
    void painted();
    // How long a copy asked for ahead of a paint is kept when no paint comes (3 s unless told).
    void keepUnpaintedFor(std::chrono::milliseconds time) { keepUnpainted_ = time; }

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
    std::chrono::milliseconds keepUnpainted_{3000};
    QTimer letGo_;
};

} // namespace qc
