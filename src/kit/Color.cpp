/*
 * Turns a colour into short text. describe() takes the word from name(), or writes out the
 * components of a custom colour, then adds the opacity if it is not 1. Components stored in a
 * named colour are left out, so two colours that compare unequal can read the same.
 */
#include "kit/Color.h"

#include "kit/NumberFormat.h"

namespace qc {

const char* name(ColorName name) {
    switch (name) {
    case ColorName::primary:
        return "primary";
    case ColorName::secondary:
        return "secondary";
    case ColorName::tertiary:
        return "tertiary";
    case ColorName::blue:
        return "blue";
    case ColorName::purple:
        return "purple";
    case ColorName::indigo:
        return "indigo";
    case ColorName::teal:
        return "teal";
    case ColorName::orange:
        return "orange";
    case ColorName::green:
        return "green";
    case ColorName::red:
        return "red";
    case ColorName::gray:
        return "gray";
    case ColorName::brown:
        return "brown";
    case ColorName::white:
        return "white";
    case ColorName::black:
        return "black";
    case ColorName::accent:
        return "accent";
    case ColorName::windowBackground:
        return "windowBackground";
    case ColorName::regularMaterial:
        return "regularMaterial";
    case ColorName::clear:
        return "clear";
    case ColorName::custom:
        return "custom";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "?";
}

std::string describe(const Color& color) {
    std::string text = color.name == ColorName::custom
                           ? "rgb(" + formatNumber(color.rgb.red) + "," + formatNumber(color.rgb.green) +
                                 "," + formatNumber(color.rgb.blue) + ")"
                           : name(color.name);
    if (color.alpha != 1) text += "@" + formatNumber(color.alpha);
    return text;
}

} // namespace qc
