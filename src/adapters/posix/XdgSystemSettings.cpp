/*
 * Turns a settings page into a file address and hands it to the workspace. Nothing is cached: the
 * folder is looked up at each call, so the answer follows its coming and going.
 */
#include "adapters/posix/XdgSystemSettings.h"

#include "platform/Workspace.h"

namespace qc {

XdgSystemSettings::XdgSystemSettings(Workspace& workspace, std::string autostartFolder)
    : workspace_(workspace), autostartFolder_(std::move(autostartFolder)) {}

std::string XdgSystemSettings::fileAddress(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const char c : path) {
        // Unsigned, so that byte >> 4 stays within 0 to 15 for bytes from 0x80 up: C3 A9 becomes
        // %C3%A9.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            address += c;
        } else {
            address += '%';
            address += hex[byte >> 4];
            address += hex[byte & 0xF];
        }
    }
    return address;
}

std::optional<std::string> XdgSystemSettings::addressOf(SettingsPane pane) const {
    if (pane == SettingsPane::loginItems && !autostartFolder_.empty() && autostartFolder_.front() == '/' &&
        workspace_.fileExists(autostartFolder_))
        return fileAddress(autostartFolder_);
    return std::nullopt;
}

void XdgSystemSettings::open(SettingsPane pane) {
    if (auto address = addressOf(pane)) workspace_.openURL(*address);
}

} // namespace qc
