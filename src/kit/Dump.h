#pragma once

#include "kit/Node.h"

#include <string>

namespace qc {

// The tree as text, one node a line, indented two spaces a level: the kind, the text in quotes, the
// settings that differ from their defaults, then after "|" the ordered modifiers. Backgrounds and
// overlays follow a node's children on lines of their own ("background: ...", "overlay: ...").
// For reading in test failures and scenario logs; the format is not an interface.
std::string dump(const Node& root);

} // namespace qc
