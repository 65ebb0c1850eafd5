#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <string>
#include <vector>

namespace qc {

// The pictures panels draw, kept only as they are drawn: a picture is decoded from the application's
// resources just to be scaled to a panel's size, and let go at once (the studio picture decodes to
// some 20 MB, its copy at the size of a screen to a fifth of that). Panels of one size and fill (the
// desktop cover and the backdrop, both over the whole screen) share one copy; a copy that no panel
// holds any more is dropped at the next request.
class PanelPictures {
public:
    // The picture called name, scaled to cover size (aspectFillRect) over fill where it does not reach;
    // null when name finds no readable picture.
    QImage drawnAt(const std::string& name, QSize size, QColor fill);

    // How many pictures were decoded so far, and how many scaled copies are kept now.
    std::size_t decodes() const { return decodes_; }
    std::size_t kept() const { return entries_.size(); }

    // The decoded picture of a resource name (":/pictures/<name>"); names only: a name with a path in
    // it finds nothing.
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
