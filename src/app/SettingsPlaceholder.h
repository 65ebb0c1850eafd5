#pragma once

#include "kit/Component.h"

namespace qc {

// Stands in the settings window until its panes exist: says what the window is and that its panes are
// not part of this build.
class SettingsPlaceholder final : public Component {
public:
    Node body() override;
};

} // namespace qc
