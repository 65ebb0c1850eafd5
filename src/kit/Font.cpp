/*
 * Gives the font weights and designs their texts, as string literals that a font's description
 * joins with slashes after the size.
 */
#include "kit/Font.h"

namespace qc {

const char* name(Weight weight) {
    switch (weight) {
    case Weight::ultraLight:
        return "ultraLight";
    case Weight::thin:
        return "thin";
    case Weight::light:
        return "light";
    case Weight::regular:
        return "regular";
    case Weight::medium:
        return "medium";
    case Weight::semibold:
        return "semibold";
    case Weight::bold:
        return "bold";
    case Weight::heavy:
        return "heavy";
    case Weight::black:
        return "black";
    }
    // Stands in for a value that matches no enumerator, so the function returns a usable string
    // for it too.
    return "?";
}

const char* name(Design design) {
    switch (design) {
    case Design::standard:
        return "standard";
    case Design::rounded:
        return "rounded";
    case Design::monospaced:
        return "monospaced";
    case Design::serif:
        return "serif";
    }
    return "?";
}

} // namespace qc
