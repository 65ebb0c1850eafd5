#pragma once

#include "kit/Binding.h"
#include "kit/Node.h"

#include <optional>
#include <string>
#include <vector>

namespace qc {

// The building blocks every settings pane is made of.

// The block at the top of the detail area that names the pane: a tinted badge with the pane's symbol,
// the title and a one-line subtitle. As wide as offered.
Node SettingsPaneHeader(std::string title, std::string subtitle, std::string icon, Color tint);

// A titled rounded panel grouping related rows, with an optional footnote under it. The title is shown
// in capitals; without a title or footer nothing takes their place.
Node SettingsCard(std::optional<std::string> title, std::optional<std::string> footer,
                  std::vector<Node> content);

// The standard row of a card: a tinted chip, a title over an optional subtitle, and a small switch
// tinted like the chip; a faint divider under it when asked.
Node SettingsToggleRow(std::string icon, Color tint, std::string title, std::optional<std::string> subtitle,
                       Binding<bool> isOn, bool showsDivider);

// The row of a card that is not a switch row: the chip, a title (13, medium) over an optional detail
// (11, secondary, wrapping), a flexible space, then small controls.
Node SettingsRow(Node chip, std::string title, std::optional<Node> detail, std::vector<Node> controls);

} // namespace qc
