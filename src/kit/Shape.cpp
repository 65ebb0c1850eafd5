/*
 * Maps each shape kind to its enumerator's spelling, as string literals the caller must not free.
 */
#include "kit/Shape.h"

namespace qc {

const char* name(ShapeKind kind) {
    switch (kind) {
    case ShapeKind::rectangle:
        return "rectangle";
    case ShapeKind::roundedRectangle:
        return "roundedRectangle";
    case ShapeKind::circle:
        return "circle";
    case ShapeKind::capsule:
        return "capsule";
    case ShapeKind::ellipse:
        return "ellipse";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

} // namespace qc
