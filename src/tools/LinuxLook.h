#pragma once

// The words and settings pages of the Linux desktop the pictures show: an X11 session whose
// notifications dunst shows, with no settings page for Accessibility, calendar access or Focus. The
// pictures show the program as a Linux user sees it, on the simulated desktop's state.

#include "app/desktop/LinuxWording.h"
#include "platform/sim/SimPlatform.h"

#include <optional>
#include <string>

namespace qc::tools {

struct LinuxLook {
    LinuxWording words{
        {true, [] { return std::optional<std::string>("dunst"); }, "~/.config/quietcurtain/shortcuts"}};

    void apply(SimPlatform& sim) const {
        sim.environment.words = &words;
        sim.environment.keys = KeyNames::words;
        sim.systemSettings.missing = {SettingsPane::accessibility, SettingsPane::calendars,
                                      SettingsPane::focus};
    }
};

} // namespace qc::tools
