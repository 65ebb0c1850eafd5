#pragma once

#include "platform/LoginItems.h"

#include <string>

namespace qc {

// The program's login item on a freedesktop.org desktop: an autostart entry, quietcurtain.desktop, in
// the user's autostart folder ($XDG_CONFIG_HOME/autostart), which the desktop reads at sign-in. The
// entry starts this program's own executable. Nothing here waits for approval: an entry that is present
// and not switched off is enabled.
class XdgLoginItems final : public LoginItems {
public:
    static constexpr const char* fileName = "quietcurtain.desktop";

    // folder: where autostart entries live; executable: the program the entry starts (empty when it is
    // not known, which leaves the item not found).
    XdgLoginItems(std::string folder, std::string executable);

    // $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
    static std::string defaultFolder();
    // The path of the running program; empty when the system does not say.
    static std::string currentExecutable();
    // The Exec value that starts the program at path, quoted and escaped as desktop entries require;
    // none for a path that an entry cannot hold (a control character or a % in it).
    static std::optional<std::string> execValue(const std::string& path);

    LoginItemStatus status() const override;
    std::optional<std::string> registerItem() override;
    std::optional<std::string> unregisterItem() override;

    std::string entryPath() const { return folder_ + "/" + fileName; }

private:
    std::string folder_;
    std::string executable_;
};

} // namespace qc
