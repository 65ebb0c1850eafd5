#pragma once

#include "kit/Binding.h"
#include "kit/Node.h"

#include <string>

namespace qc {

// One row of the protection checklist: a chip, the title, and a small switch tinted like the chip. The
// switch's title is hidden but still names it.
Node PrivacyToggleRow(std::string icon, Color tint, std::string title, Binding<bool> isOn);

} // namespace qc
