// quietcurtain-make-backdrop OUT.jpg [--size WIDTHxHEIGHT]
//
// Draws the studio backdrop picture: a dark wall softly lit from above the middle, curving into the
// floor near the bottom, darker towards the corners, with a fine grain so that the dark gradients do not
// band. Everything is computed here (gradients and a seeded noise), so the same build draws the same
// picture. scripts/make-backdrop writes resources/StudioDark.jpg with it.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Arguments {
    std::string out;
    int width = 2880;
    int height = 1800;
};

bool parse(int argc, char** argv, Arguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &arguments.width, &arguments.height) != 2) return false;
            if (arguments.width < 16 || arguments.height < 16 || arguments.width > 8192 ||
                arguments.height > 8192)
                return false;
        } else if (!argument.starts_with("-") && arguments.out.empty()) {
            arguments.out = argument;
        } else {
            return false;
        }
    }
    return !arguments.out.empty();
}

QColor grey(int level, int alpha = 255) {
    return QColor(level, level, std::min(255, level + 3), alpha);
}

void paintStudio(QImage& image) {
    const double w = image.width();
    const double h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The wall: a little lighter at the top, where the light falls, than down by the floor.
    QLinearGradient wall(0, 0, 0, h);
    wall.setColorAt(0.0, grey(30));
    wall.setColorAt(0.55, grey(22));
    wall.setColorAt(1.0, grey(12));
    p.fillRect(image.rect(), wall);

    // The key light: a wide soft pool on the wall, centred a little above the middle.
    QRadialGradient pool(w * 0.5, h * 0.40, w * 0.55);
    pool.setColorAt(0.0, QColor(74, 72, 70, 150));
    pool.setColorAt(0.45, QColor(52, 51, 52, 70));
    pool.setColorAt(1.0, QColor(30, 30, 32, 0));
    p.fillRect(image.rect(), pool);

    // The cove where the wall turns into the floor: a faint highlight along the bend, the floor darker.
    QLinearGradient cove(0, h * 0.70, 0, h);
    cove.setColorAt(0.0, QColor(0, 0, 0, 0));
    cove.setColorAt(0.32, QColor(60, 60, 62, 40));
    cove.setColorAt(0.45, QColor(0, 0, 0, 30));
    cove.setColorAt(1.0, QColor(0, 0, 0, 110));
    p.fillRect(QRectF(0, h * 0.70, w, h * 0.30), cove);

    // The corners fall away into shadow.
    QRadialGradient vignette(w * 0.5, h * 0.45, std::max(w, h) * 0.78);
    vignette.setColorAt(0.0, QColor(0, 0, 0, 0));
    vignette.setColorAt(0.6, QColor(0, 0, 0, 40));
    vignette.setColorAt(1.0, QColor(0, 0, 0, 190));
    p.fillRect(image.rect(), vignette);
    p.end();

    // Grain: a seeded xorshift, ±3 levels, the same on all three channels so it stays neutral.
    std::uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = static_cast<int>(state % 7) - 3;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                           std::clamp(qBlue(c) + grain, 0, 255));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: quietcurtain-make-backdrop OUT.jpg [--size WIDTHxHEIGHT]\n");
        return 2;
    }
    QImage image(arguments.width, arguments.height, QImage::Format_RGB32);
    paintStudio(image);
    if (!image.save(QString::fromStdString(arguments.out), "JPG", 88)) {
        std::fprintf(stderr, "quietcurtain-make-backdrop: cannot write %s\n", arguments.out.c_str());
        return 1;
    }
    std::printf("%s\n", arguments.out.c_str());
    return 0;
}
