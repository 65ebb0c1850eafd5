#pragma once

#include "kit/Node.h"

#include <string>

namespace qc {

// The tile that leads most rows and cards: the system symbol `system` in `tint` on a rounded square of
// the same colour, faint. Exactly 26 × 26 points whatever the symbol.
Node IconChip(std::string system, Color tint);

} // namespace qc
