#pragma once

#include "kit/Node.h"

namespace qc {

// The product's logo mark, drawn from shapes: a white tile with a thin grey outline, a large black shield
// and a white initial just above the shield's centre. `size` × `size` points; every other measure scales
// with size, and the soft shadow under the tile may draw outside that square.
Node BrandMark(double size);

} // namespace qc
