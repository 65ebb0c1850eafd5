#pragma once

#include "kit/Binding.h"
#include "kit/Node.h"

#include <string>

namespace qc {

// The popover's bottom band: a reminder of the Privacy Mode hot key, and a button that switches Privacy
// Mode (bound to isActive) the other way.
Node FooterBar(std::string hotkey, Binding<bool> isActive);

} // namespace qc
