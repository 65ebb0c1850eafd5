#pragma once

#include "platform/SystemSettings.h"

#include <optional>
#include <string>

namespace qc {

class Workspace;

// The system's settings pages on a freedesktop.org desktop, opened through the workspace where an
// address for one exists. Only the login items have one: the autostart folder, which the file manager
// shows. Accessibility, calendar access and Focus have no settings page of their own here: asking for
// them opens nothing, and the program shows no button for them.
class XdgSystemSettings final : public SystemSettings {
public:
    XdgSystemSettings(Workspace& workspace, std::string autostartFolder);

    void open(SettingsPane pane) override;
    bool has(SettingsPane pane) const override { return addressOf(pane).has_value(); }

    // The address that shows a page; none for a page this desktop does not have.
    std::optional<std::string> addressOf(SettingsPane pane) const;
    // A file address for an absolute path, its bytes outside the unreserved set percent-encoded.
    static std::string fileAddress(const std::string& path);

private:
    Workspace& workspace_;
    std::string autostartFolder_;
};

} // namespace qc
