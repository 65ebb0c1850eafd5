#pragma once

#include <string>

namespace qc {

// The platform's named colours. The first three are hierarchical styles rather than fixed colours (the
// text colour, and two fainter shades of it); `custom` is a colour given by its components.
enum class ColorName {
    primary,
    secondary,
    tertiary,
    blue,
    purple,
    indigo,
    teal,
    orange,
    green,
    red,
    gray,
    brown,
    white,
    black,
    accent,
    windowBackground,
    // The frosted surface of a window's sidebar: close to the window background, a shade apart from it.
    regularMaterial,
    clear,
    custom,
};

// Components of a custom colour, each from 0 to 1, in sRGB.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const Rgb&) const = default;
};

// A colour value: a named colour (or custom components) and an opacity multiplier.
// Written as view code writes it: `Color::orange.opacity(0.16)`.
struct Color {
    ColorName name = ColorName::primary;
    Rgb rgb{};        // used when name is custom
    double alpha = 1; // 0 transparent .. 1 opaque; multiplies the named colour's own opacity

    // The same colour with its opacity multiplied by factor.
    constexpr Color opacity(double factor) const {
        Color c = *this;
        c.alpha *= factor;
        return c;
    }
    static constexpr Color custom(double r, double g, double b, double alpha = 1) {
        return Color{ColorName::custom, Rgb{r, g, b}, alpha};
    }

    bool operator==(const Color&) const = default;

    static const Color primary, secondary, tertiary, blue, purple, indigo, teal, orange, green, red, gray,
        brown, white, black, accent, windowBackground, regularMaterial, clear;
};

inline constexpr Color Color::primary{ColorName::primary, Rgb{}, 1};
inline constexpr Color Color::secondary{ColorName::secondary, Rgb{}, 1};
inline constexpr Color Color::tertiary{ColorName::tertiary, Rgb{}, 1};
inline constexpr Color Color::blue{ColorName::blue, Rgb{}, 1};
inline constexpr Color Color::purple{ColorName::purple, Rgb{}, 1};
inline constexpr Color Color::indigo{ColorName::indigo, Rgb{}, 1};
inline constexpr Color Color::teal{ColorName::teal, Rgb{}, 1};
inline constexpr Color Color::orange{ColorName::orange, Rgb{}, 1};
inline constexpr Color Color::green{ColorName::green, Rgb{}, 1};
inline constexpr Color Color::red{ColorName::red, Rgb{}, 1};
inline constexpr Color Color::gray{ColorName::gray, Rgb{}, 1};
inline constexpr Color Color::brown{ColorName::brown, Rgb{}, 1};
inline constexpr Color Color::white{ColorName::white, Rgb{}, 1};
inline constexpr Color Color::black{ColorName::black, Rgb{}, 1};
inline constexpr Color Color::accent{ColorName::accent, Rgb{}, 1};
inline constexpr Color Color::windowBackground{ColorName::windowBackground, Rgb{}, 1};
inline constexpr Color Color::regularMaterial{ColorName::regularMaterial, Rgb{}, 1};
inline constexpr Color Color::clear{ColorName::clear, Rgb{}, 1};

// The colour's name ("secondary"), its components ("rgb(1,0.5,0)"), then "@opacity" when not opaque.
std::string describe(const Color& color);
const char* name(ColorName name);

} // namespace qc
