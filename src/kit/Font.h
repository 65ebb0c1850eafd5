#pragma once

namespace qc {

// The system font's weights, lightest to heaviest.
enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

enum class Design { standard, rounded, monospaced, serif };

// The size the platform uses for body text when a view names no font.
inline constexpr double kDefaultFontSize = 13;

// The system font at a size (points), weight and design.
struct Font {
    double size = kDefaultFontSize;
    Weight weight = Weight::regular;
    Design design = Design::standard;

    bool operator==(const Font&) const = default;
};

// How the lines of a wrapped text align to each other.
enum class TextAlignment { leading, center, trailing };

const char* name(Weight weight);
const char* name(Design design);

} // namespace qc
