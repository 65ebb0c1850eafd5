#pragma once

#include "platform/WindowServer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qc {

// A panel's fill: the system's window background colour (which follows the appearance), or fixed
// components, each from 0 to 1.
struct PanelColor {
    bool isWindowBackground = true;
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr PanelColor windowBackground() { return {}; }
    static constexpr PanelColor gray(double white, double alpha = 1) {
        return {false, white, white, white, alpha};
    }
    bool operator==(const PanelColor&) const = default;
};

// A notice on the fill: a symbol, a headline and a caption.
struct PanelNotice {
    enum class Layout {
        // Centred: the symbol above the headline, above a caption that wraps and is centred, in the
        // appearance's text colours.
        centred,
        // A banner on a strong fill: the symbol (22 points, semibold) at the leading edge, 16 points in,
        // then 12 points on the headline (13 points, bold) above the caption (11 points), 2 points apart,
        // all in white, the caption at 85% opacity.
        banner,
    };

    std::string symbol; // a symbol name ("eye.slash.fill")
    std::string title;
    std::string caption;
    Layout layout = Layout::centred;

    bool operator==(const PanelNotice&) const = default;
};

// What a panel shows: its fill, then optionally a picture scaled to fill it (see aspectFillRect), then
// optionally a notice.
struct PanelContent {
    PanelColor fill;
    // A picture among the application's resources, by file name ("StudioDark.jpg"). A name that finds
    // no readable picture leaves the fill alone.
    std::optional<std::string> picture;
    std::optional<PanelNotice> notice;
    // With a second colour the fill is a linear gradient from `fill` at the top leading corner to this
    // one at the bottom trailing corner.
    std::optional<PanelColor> fillEnd{};
    // Above 0 the fill is a rounded rectangle with continuous corners of this radius and the panel is
    // clear around it.
    double cornerRadius = 0;
    // A one-point outline along the fill's edge.
    std::optional<PanelColor> outline{};

    bool operator==(const PanelContent&) const = default;
};

// How a panel behaves. Every panel is borderless, lets the pointer through to what lies behind it,
// never becomes the key window nor activates the application, stays when the application is hidden,
// stays in place when windows are gathered, and may appear beside full-screen windows.
struct PanelStyle {
    int level = 0;               // in front of every window of a lower level
    bool shownInCaptures = true; // screen captures and screen sharing show it
    bool onAllSpaces = true;     // present on every Space, else only on the one it was shown on
    bool inWindowCycle = false;  // window cycling visits it
    bool hasShadow = true;

    bool operator==(const PanelStyle&) const = default;
};

// One panel. Destroying it closes it: a shown panel disappears.
class Panel {
public:
    virtual ~Panel() = default;

    // Moves and resizes it (screen coordinates); redisplay draws the new frame at once.
    virtual void setFrame(const ScreenRect& frame, bool redisplay) = 0;
    virtual void setLevel(int level) = 0;
    // Shows it in front of every window of its level.
    virtual void orderFront() = 0;
    // Shows it directly in front of the window with this number.
    virtual void orderAbove(std::uint32_t windowNumber) = 0;
    virtual void orderOut() = 0;
    // Shows other content from now on.
    virtual void setContent(const PanelContent& content) = 0;
    // Its opacity from 0 (invisible, though still shown) to 1, reached over the given seconds (0: at
    // once). A panel is made at 1.
    virtual void setAlpha(double alpha, double animationSeconds) = 0;
    // Its own number in the window list.
    virtual std::uint32_t windowNumber() const = 0;
};

// Makes panels: this application's own windows that cover parts of the screen. A panel must not outlive
// the Panels that made it.
class Panels {
public:
    virtual ~Panels() = default;
    // A new panel with an empty frame, not shown.
    virtual std::unique_ptr<Panel> makePanel(const PanelStyle& style, const PanelContent& content) = 0;
    // Whether a panel of a level below 0 (the desktop cover, the backdrop) stays under every ordinary
    // window here. Where nothing keeps it there, a full-screen panel would stand over the user's windows
    // and the application's own, so none of that band is shown at all.
    virtual bool keepsBelowWindows() const { return true; }
};

// Where a picture of the given size is drawn to fill bounds: scaled by the larger of the two ratios and
// centred, so that it covers bounds completely (what overhangs is clipped). None for a picture without
// area, which draws nothing.
std::optional<ScreenRect> aspectFillRect(const ScreenRect& bounds, double pictureWidth, double pictureHeight);

} // namespace qc
