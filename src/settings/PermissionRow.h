#pragma once

#include <string_view>

#include "kit/Component.h"
#include "kit/Node.h"
#include "permissions/PermissionItem.h"

#include <functional>
#include <string>

namespace qc {

// The colour a permission row is tinted with.
Color tintColor(PermissionItem::Tint tint);
// The state needs the user: unknown, failed, missing or not asked yet.
bool needsAction(const PermissionItem::State& state);

// The coloured capsule that names a permission's state ("Granted", "Not granted", ...).
// `about` is the permission's id, for the desktop's words of its state.
Node StatusPill(const PermissionItem::State& state, std::string_view about = {});

// One permission of the model: its chip, title and state, what needs it, the buttons that fix it while
// it needs the user, and an info button whose popover explains it in full. The popover stays open across
// refreshes while a row of the same id stays.
class PermissionRow final : public Component {
public:
    PermissionRow(PermissionItem item, bool showsDivider);
    void update(PermissionItem item, bool showsDivider);
    Node body() override;

    bool showsInfo() const { return showInfo_; }

private:
    PermissionItem item_;
    bool showsDivider_;
    bool showInfo_ = false;
    bool isHoveringInfo_ = false;
};

// The info popover's content: the permission explained, its remedies (each closes the popover after it
// ran, through dismiss).
Node PermissionInfoPopover(const PermissionItem& item, std::function<void()> dismiss);

// A permission the application never asks for, and why.
Node DeclinedRow(std::string icon, std::string title, std::string detail, bool showsDivider);

} // namespace qc
