#include "permissions/PermissionsModel.h"

#include "core/Services.h"
#include "platform/SystemSettings.h"
#include "platform/Workspace.h"

namespace qc {

PermissionsModel::PermissionsModel(Services& services) : services_(services) {}

PermissionsModel& PermissionsModel::shared() {
    return Services::current().get<PermissionsModel>();
}

void PermissionsModel::refresh() {}

void PermissionsModel::openSettings(const std::string& url) {
    Platform& platform = Services::current().platform();
    if (const auto pane = paneForDeepLink(url)) {
        platform.systemSettings.open(*pane);
        return;
    }
    // An address has a scheme: a letter, then letters, digits, "+", "-" or ".", then a colon.
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other)) return;
    }
    platform.workspace.openURL(url);
}

} // namespace qc
