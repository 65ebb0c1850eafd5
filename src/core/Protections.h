#pragma once

#include "core/Records.h"

#include <cstdint>
#include <optional>
#include <set>

namespace qc {

// What the core asks of the protections: the engine engages and releases them, the Privacy Mode observer
// switches window masking, the status line reads the Focus state, a peek asks for the front window
// group. The core owns this interface and never names a protection's class; the protections implement
// it and the composition root registers the implementation (app/Composition.cpp). Tests register a
// recorder that implements the same interface.
class Protections {
public:
    virtual ~Protections() = default;

    // Desktop cover: removed when hidden is false; else one cover per screen, over the widgets when
    // hideWidgets is true, at the icon level otherwise.
    virtual void setDesktopHidden(bool hidden, bool hideIcons, bool hideWidgets) = 0;
    // Rebuilds the cover from the current settings when Privacy Mode and a desktop setting are on.
    virtual void reapplyDesktopCover() = 0;

    // Studio backdrop: show (re)builds one backdrop window per current screen; hide removes them.
    virtual void showBackdrop() = 0;
    virtual void hideBackdrop() = 0;
    virtual bool isBackdropShown() const = 0;

    // Repairs screens whose wallpaper still shows the backdrop picture.
    virtual void healStrandedSpaces() = 0;

    // Focus: records the wanted state and starts the matching Shortcut run when needed; returns at once.
    virtual void setDoNotDisturb(bool on) = 0;
    // A Shortcut run is in flight.
    virtual bool focusRunInFlight() const = 0;
    // The result of the last Focus-on run; none before the first.
    virtual std::optional<FocusOutcome> lastFocusOnOutcome() const = 0;

    // Messaging-application tracking while notifications are held: begin opens a window, end closes it
    // and may publish the after-call summary, cancel drops it without one.
    virtual void beginNotificationTracking() = 0;
    virtual void endNotificationTracking() = 0;
    virtual void cancelNotificationTracking() = 0;

    // Brings the paste guard in line with Privacy Mode and its setting; cheap when nothing changed.
    virtual void syncPasteGuard() = 0;

    // Starts or stops window masking.
    virtual void updateAppBlurs(bool active) = 0;
    // The window numbers of the front application's active window group; empty when unknown.
    virtual std::set<std::uint32_t> frontWindowGroup() = 0;
};

} // namespace qc
