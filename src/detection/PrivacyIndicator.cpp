/*
 * Recognises the recording indicator from window-list entries and filters that answer over time.
 * isOnScreen refills the caller's scratch storage and tests each window against the display tops;
 * the caller then passes the outcome to SustainTracker::update, whose two timestamps carry the run
 * from sample to sample.
 */
#include "detection/PrivacyIndicator.h"

#include <algorithm>
#include <cmath>

namespace qc {

bool PrivacyIndicator::nothingOnScreen(const WindowServer& windowServer) {
    return windowServer.screens().empty() || windowServer.isDisplayAsleep();
}

void PrivacyIndicator::displayTops(const std::vector<ScreenInfo>& screens, std::vector<double>& into) {
    into.clear();
    if (screens.empty()) return;
    // Screen frames grow upwards from the bottom of the main display; the window list grows downwards
    // from its top.
    const double mainHeight = screens.front().frame.height;
    // With a main display 900 high, a 1080-high display at y 900 stands above it and gets top 900
    // - 1980 = -1080.
    for (const ScreenInfo& screen : screens)
        into.push_back(mainHeight - (screen.frame.y + screen.frame.height));
}

bool PrivacyIndicator::isIndicator(const WindowInfo& window, std::span<const double> displayTops) {
    if (window.ownerName != kOwnerName) return false;
    if (window.layer <= kMinLayerExclusive) return false;
    if (window.storeType != kNonRetainedStore) return false;
    const DisplayRect& b = window.bounds;
    // Negating the whole range also rejects a NaN side.
    if (!(b.width >= kMinSide && b.width <= kMaxSide && b.height >= kMinSide && b.height <= kMaxSide))
        return false;
    if (displayTops.empty()) return true;
    return std::any_of(displayTops.begin(), displayTops.end(),
                       [&](double top) { return std::abs(b.y - top) <= kTopTolerance; });
}

bool PrivacyIndicator::isOnScreen(const WindowServer& windowServer, Scratch& scratch) {
    if (nothingOnScreen(windowServer)) return false;
    if (!windowServer.readOnScreenWindows(scratch.windows, false)) return false;
    displayTops(windowServer.screens(), scratch.displayTops);
    return std::any_of(scratch.windows.begin(), scratch.windows.end(),
                       [&](const WindowInfo& w) { return isIndicator(w, scratch.displayTops); });
}

bool PrivacyIndicator::SustainTracker::update(bool lit, Date now) {
    // Must run before lastSample is overwritten. A gap of exactly 5 seconds keeps the run; a
    // longer one restarts it at this sample.
    if (lastSample && now - *lastSample > kMaxGapSeconds) litSince.reset();
    lastSample = now;
    if (!lit) {
        litSince.reset();
        return false;
    }
    if (!litSince) litSince = now;
    // Lit each second from 100, the run first reports true at 115.
    return now - *litSince >= kSustainSeconds;
}

} // namespace qc
