#pragma once

#include "adapters/x11/X11Events.h"
#include "adapters/x11/X11WindowList.h"
#include "platform/Panels.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qc {

class X11Panel;

// Panels drawn by the panels this is given (the toolkit's windows) and stacked by X11 itself, which can
// place a window directly in front of another application's window: a panel ordered above a window
// stands directly in front of that window (or of the window manager's frame around it); panels of a
// level below 0 (the desktop cover, the backdrop) stand directly in front of the desktop window, in the
// order of their levels, or at the bottom of the stack where there is no desktop window; panels of a
// level above 0 (the held-paste notice) stay in front of everything. Every panel is override-redirect,
// so that no window manager restacks, decorates or focuses it, and has an empty input shape, so that
// the pointer goes through it.
//
// X11 has no way to keep a window out of screen captures: a panel that asks for it is captured like any
// other.
class X11Panels final : public Panels {
public:
    // connection: the one the drawing panels' windows are made on, so that every request about them
    // reaches the server in the order it was made. drawing: panels that map their windows where they
    // stand when ordered front, leaving every restacking to this (QtPanels::leaveStacking).
    X11Panels(const XcbConnection& connection, Panels& drawing);
    ~X11Panels() override;
    X11Panels(const X11Panels&) = delete;
    X11Panels& operator=(const X11Panels&) = delete;

    std::unique_ptr<Panel> makePanel(const PanelStyle& style, const PanelContent& content) override;
    // As the drawing panels say: X11 stacks them among X windows only, which keeps them under every
    // window only where no Wayland compositor puts its own windows above (XWayland).
    bool keepsBelowWindows() const override { return drawing_.keepsBelowWindows(); }

    // Whether this window is one of the panels' windows, shown (see X11WindowList::knowOwnPanels).
    bool isShownPanel(xcb_window_t window) const { return shownWindows_.count(window) != 0; }
    // From now on the panels ordered front are put back in their bands as soon as anything else is
    // restacked: a window manager raises the desktop window in front of the windows it does not manage
    // when the desktop is clicked, and would leave the desktop uncovered. The desktop window is looked
    // for again only after windows came or went. `events` must outlive this.
    void follow(X11Events& events);

private:
    friend class X11Panel;
    // Makes the panel's window override-redirect and click-through, once per window.
    void prepare(X11Panel& panel);
    void placeAbove(xcb_window_t panel, xcb_window_t target);
    // Puts the panels ordered front back in their bands after the drawing panels raised some of them.
    void restack();
    std::optional<xcb_window_t> desktopWindow() const;
    void forget(X11Panel* panel);
    // A panel's window as shown, or none once it is hidden or gone.
    void setShownWindow(X11Panel* panel, xcb_window_t window);

    const XcbConnection& connection_;
    Panels& drawing_;
    X11WindowList list_;
    bool hasShape_ = false;
    std::vector<X11Panel*> live_;
    // The windows of the panels shown, and the window each panel is shown in.
    std::unordered_set<xcb_window_t> shownWindows_;
    std::unordered_map<X11Panel*, xcb_window_t> shownAs_;
    std::uint64_t nextOrder_ = 0;
    mutable std::vector<X11Window> scratch_;
    mutable std::optional<xcb_window_t> desktop_;
    // While following events: the desktop window (or that there is none) was looked for, and no window
    // came or went since.
    mutable bool desktopSearched_ = false;
    bool following_ = false;
    std::vector<Connection> wiring_;
};

} // namespace qc
