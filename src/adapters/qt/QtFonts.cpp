#include "adapters/qt/QtFonts.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <map>
#include <tuple>

namespace qc {

namespace {

QFont::Weight toQWeight(Weight weight) {
    switch (weight) {
    case Weight::ultraLight:
        return QFont::Thin;
    case Weight::thin:
        return QFont::ExtraLight;
    case Weight::light:
        return QFont::Light;
    case Weight::regular:
        return QFont::Normal;
    case Weight::medium:
        return QFont::Medium;
    case Weight::semibold:
        return QFont::DemiBold;
    case Weight::bold:
        return QFont::Bold;
    case Weight::heavy:
        return QFont::ExtraBold;
    case Weight::black:
        return QFont::Black;
    }
    return QFont::Normal;
}

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

} // namespace

QStringList fontFamilies(Design design) {
    const QStringList sans{"Inter", "Noto Sans", "Cantarell", "DejaVu Sans"};
    switch (design) {
    case Design::standard:
        return sans;
    case Design::rounded:
        return QStringList{"Quicksand", "Nunito", "Comfortaa"} + sans;
    case Design::monospaced:
        return QStringList{"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "monospace"};
    case Design::serif:
        return QStringList{"Noto Serif", "DejaVu Serif", "serif"};
    }
    return sans;
}

QFont toQFont(const Font& font, double tracking) {
    // Every render asks again for the font of every text; views use a handful of fonts, each made once
    // (per screen resolution) rather than each time. Never destroyed: fonts must not outlive the
    // application object's font machinery in static destructors.
    using Key = std::tuple<double, Weight, Design, double, double>;
    static auto& made = *new std::map<Key, QFont>;
    const double dpi = logicalDpi();
    const Key key{font.size, font.weight, font.design, tracking, dpi};
    if (auto found = made.find(key); found != made.end()) return found->second;

    QFont qfont;
    qfont.setFamilies(fontFamilies(font.design));
    qfont.setStyleHint(font.design == Design::monospaced ? QFont::Monospace
                       : font.design == Design::serif    ? QFont::Serif
                                                         : QFont::SansSerif);
    // Qt pixel sizes are whole numbers, and views use half sizes (12.5); a point size scaled by the
    // screen's logical resolution keeps the fraction and still draws one pixel per kit point.
    qfont.setPointSizeF(std::max(1.0, font.size) * 72.0 / dpi);
    qfont.setWeight(toQWeight(font.weight));
    // Hinting snaps glyphs to whole pixels and changes their widths with the size; unhinted text keeps
    // the proportions the sizes were chosen for.
    qfont.setHintingPreference(QFont::PreferNoHinting);
    if (tracking != 0) qfont.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return made.emplace(key, qfont).first->second;
}

} // namespace qc
