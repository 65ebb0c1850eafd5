#pragma once

#include "core/Protections.h"

namespace qc {

class Services;

// The protections as the core reaches them: each call goes to the protection that owns it, created on
// its first use in the Services this set was built with.
class ProtectionSet final : public Protections {
public:
    explicit ProtectionSet(Services& services) : services_(services) {}

    void setDesktopHidden(bool hidden, bool hideIcons, bool hideWidgets) override;
    void reapplyDesktopCover() override;
    void showBackdrop() override;
    void hideBackdrop() override;
    bool isBackdropShown() const override;
    void healStrandedSpaces() override;
    void setDoNotDisturb(bool on) override;
    bool focusRunInFlight() const override;
    std::optional<FocusOutcome> lastFocusOnOutcome() const override;
    void beginNotificationTracking() override;
    void endNotificationTracking() override;
    void cancelNotificationTracking() override;
    void syncPasteGuard() override;
    void updateAppBlurs(bool active) override;
    std::set<std::uint32_t> frontWindowGroup() override;

private:
    Services& services_;
};

} // namespace qc
