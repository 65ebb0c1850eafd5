#pragma once

#include "kit/Binding.h"
#include "kit/Node.h"

namespace qc {

class AppState;

// Privacy Mode's state in words, and its main switch, bound to isActive. While on, the subtitle is the
// status line of what is in force; while off, it says how to switch on.
Node MasterStatusCard(Binding<bool> isActive, const AppState& state);

} // namespace qc
