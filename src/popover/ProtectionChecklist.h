#pragma once

#include "kit/Node.h"

namespace qc {

class AppState;

// The tool tip of the desktop-icons row while hiding the widgets hides the icons anyway.
inline constexpr const char* kHiddenWithWidgetsTip = "Hidden anyway while Hide Mac Widgets is on";

// The six protection switches of the "Pre-Meeting Checklist" section, in order, with a faint divider
// between each pair. Each switch writes its setting through AppState, whose setter re-applies the
// protections at once (all but the blur list, which masking reads on its own passes). Writing a setting
// announces nothing; the component whose body shows the switches is evaluated again after the write.
Node ProtectionChecklist(AppState& state);

} // namespace qc
