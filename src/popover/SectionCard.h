#pragma once

#include "kit/Node.h"

#include <string>

namespace qc {

// A titled rounded panel of the popover: the title in capitals over the content, which sits on a faint
// rounded card.
Node SectionCard(const std::string& title, Node content);

// The text with its letters in capitals (ASCII letters; section titles are the product's own English).
std::string uppercased(std::string text);

} // namespace qc
