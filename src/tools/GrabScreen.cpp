// quietcurtain-grab-screen OUT.png [WIDTH]: saves the screen of the X display in DISPLAY, as a viewer of a
// shared screen sees it (the root window's image on the server), to a PNG file, scaled down to WIDTH pixels
// across when given. scripts/desktop-picture uses it for the README's picture of the program at work.
#include <QImage>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    const int scaledWidth = argc == 3 ? std::atoi(argv[2]) : 0;
    if (argc < 2 || argc > 3 || (argc == 3 && scaledWidth <= 0)) {
        std::fprintf(stderr, "usage: quietcurtain-grab-screen OUT.png [WIDTH]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "quietcurtain-grab-screen: cannot open the display\n");
        xcb_disconnect(c);
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(height), ~0u),
                            nullptr),
        &std::free);
    // Pixels of 32 bits in the server's byte order, as a 24-bit TrueColor screen keeps them here.
    const auto length = static_cast<std::size_t>(image ? xcb_get_image_data_length(image.get()) : 0);
    const auto expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (!image || image->depth != 24 || length < expected) {
        std::fprintf(stderr, "quietcurtain-grab-screen: the screen is not a 24-bit screen it can read\n");
        xcb_disconnect(c);
        return 1;
    }
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y),
                    xcb_get_image_data(image.get()) + static_cast<std::size_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    xcb_disconnect(c);
    if (scaledWidth > 0 && scaledWidth < width)
        picture = picture.scaledToWidth(scaledWidth, Qt::SmoothTransformation);
    if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "quietcurtain-grab-screen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
