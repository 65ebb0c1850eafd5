#pragma once

#include "core/Records.h"

#include <functional>
#include <optional>

namespace qc {

class OpenPanel;

// The settings window's application picker: the open panel for one application. done runs once with the
// chosen application's identifier and name, or with nothing when the user cancelled or the item names
// no application with an identifier.
void pickApplication(OpenPanel& panel, std::function<void(std::optional<CustomMeetingApp>)> done);

} // namespace qc
