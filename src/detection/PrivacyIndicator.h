#pragma once

#include "platform/Date.h"
#include "platform/WindowServer.h"

#include <optional>
#include <span>
#include <vector>

namespace qc {

// The system's recording indicator: a small window the window server itself draws at the top of a display
// while something captures the screen, the microphone or a camera. Recognised in the window list; its
// flicker is steadied by SustainTracker.
struct PrivacyIndicator {
    PrivacyIndicator() = delete;

    static constexpr const char* kOwnerName = "Window Server";
    static constexpr int kMinLayerExclusive = 2000000000;
    static constexpr int kNonRetainedStore = 1;
    static constexpr double kMinSide = 8;
    static constexpr double kMaxSide = 64;
    static constexpr double kTopTolerance = 4;

    // Storage a caller keeps from pass to pass, so that looking at the window list every second does not
    // allocate once the lists have reached their size.
    struct Scratch {
        std::vector<WindowInfo> windows;
        std::vector<double> displayTops;
    };

    // No display can show anything: there is no display, or every display is asleep.
    static bool nothingOnScreen(const WindowServer& windowServer);
    // The top edge of every display in the window list's coordinates (from the top of the main display,
    // y growing downwards), into `into`.
    static void displayTops(const std::vector<ScreenInfo>& screens, std::vector<double>& into);
    // One window-list entry is the indicator: the window server's own window, above every ordinary level,
    // non-retained, between 8 and 64 points on each side, its top within 4 points of some display's top
    // (any position passes when no display top is known).
    static bool isIndicator(const WindowInfo& window, std::span<const double> displayTops);
    // The indicator is in the on-screen window list now. Nothing on screen, or no window list, counts as
    // not lit.
    static bool isOnScreen(const WindowServer& windowServer, Scratch& scratch);

    // Reports the indicator only once it has stayed lit for kSustainSeconds. A sample more than
    // kMaxGapSeconds after the previous one breaks the run, since nobody watched in between.
    struct SustainTracker {
        static constexpr double kMaxGapSeconds = 5.0;
        static constexpr double kSustainSeconds = 15.0;

        std::optional<Date> litSince;   // start of the current unbroken run of lit samples
        std::optional<Date> lastSample; // time of the previous sample, lit or not

        bool update(bool lit, Date now);
        bool operator==(const SustainTracker&) const = default;
    };
};

} // namespace qc
