/*
 * Keeps the simulated displays and one list of windows ordered from front to back, which readers
 * get as a copy. Opening and raising both place a window through insertAtFrontOfLayer, while
 * placeAbove takes the position from another window. Windows are found by number, and openWindow
 * keeps those numbers unique. Adding, removing or resizing a display announces
 * screenParametersChanged once the lists are up to date; window changes announce nothing.
 */
#include "platform/sim/SimPorts.h"

#include <algorithm>

namespace qc {

bool SimWindowServer::readOnScreenWindows(std::vector<WindowInfo>& into, bool excludeDesktopElements) const {
    if (listUnavailable) {
        into.clear();
        return false;
    }
    // A plain copy first: the desktop's own windows lie at the back, so dropping them moves nothing.
    into = windows_;
    if (excludeDesktopElements) std::erase_if(into, [](const WindowInfo& w) { return w.layer <= iconLevel; });
    return true;
}

int SimWindowServer::windowLevel(DesktopLevel level) const {
    return level == DesktopLevel::wallpaper ? wallpaperLevel : iconLevel;
}

void SimWindowServer::addDisplay(ScreenInfo screen) {
    // A visible frame left at its default is derived from the full one. Screen coordinates grow
    // upwards, so keeping the origin and taking 25 off the height frees a strip at the top: a
    // screen 900 high shows 0 to 875.
    if (screen.visibleFrame == ScreenRect{}) {
        screen.visibleFrame = screen.frame;
        screen.visibleFrame.height = std::max(0.0, screen.frame.height - 25);
    }
    screenList.push_back(screen);
    screenParametersChanged.emit();
}

bool SimWindowServer::removeDisplay(std::uint32_t number) {
    auto it = std::find_if(screenList.begin(), screenList.end(),
                           [&](const ScreenInfo& s) { return s.number == number; });
    if (it == screenList.end()) return false;
    const auto index = static_cast<std::size_t>(it - screenList.begin());
    screenList.erase(it);
    // mainIndex is a position in screenList, so an erase before it shifts it: with the main
    // display at 2, removing the one at 0 leaves it at 1. Removing the main display itself passes
    // the role to the first one left, or to none.
    if (mainIndex) {
        if (*mainIndex == index) {
            mainIndex = screenList.empty() ? std::nullopt : std::optional<std::size_t>(0);
        } else if (*mainIndex > index) {
            --*mainIndex;
        }
    }
    screenParametersChanged.emit();
    return true;
}

bool SimWindowServer::resizeDisplay(std::uint32_t number, double width, double height) {
    for (ScreenInfo& s : screenList) {
        if (s.number != number) continue;
        // Taken from the old frames before they are overwritten, so the strip at the top keeps its
        // height: 900 less 875 gives 25, and a new height of 1080 then leaves 1055 visible. The
        // origin stays, and so do the other displays.
        const double menuBar = s.frame.height - s.visibleFrame.height;
        s.frame.width = width;
        s.frame.height = height;
        s.visibleFrame = {s.frame.x, s.frame.y, width, std::max(0.0, height - menuBar)};
        screenParametersChanged.emit();
        return true;
    }
    return false;
}

const ScreenInfo* SimWindowServer::display(std::uint32_t number) const {
    for (const ScreenInfo& s : screenList) {
        if (s.number == number) return &s;
    }
    return nullptr;
}

std::vector<WindowInfo>::iterator SimWindowServer::find(std::uint32_t number) {
    return std::find_if(windows_.begin(), windows_.end(),
                        [&](const WindowInfo& w) { return w.number == number; });
}

const WindowInfo* SimWindowServer::window(std::uint32_t number) const {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const WindowInfo& w) { return w.number == number; });
    return it == windows_.end() ? nullptr : &*it;
}

WindowInfo* SimWindowServer::window(std::uint32_t number) {
    auto it = find(number);
    return it == windows_.end() ? nullptr : &*it;
}

void SimWindowServer::insertAtFrontOfLayer(WindowInfo window) {
    // Stops at the first window that is not on a higher layer, so the new one lands in front of
    // its peers: with layers 25, 0, 0, a window of layer 0 goes in at index 1. When every window
    // is on a higher layer, it goes to the very back.
    auto at = std::find_if(windows_.begin(), windows_.end(),
                           [&](const WindowInfo& w) { return w.layer <= window.layer; });
    windows_.insert(at, std::move(window));
}

std::uint32_t SimWindowServer::openWindow(WindowInfo window) {
    if (window.number == 0) window.number = takeWindowNumber();
    // A number chosen by the caller also pushes the counter on, so opening window 50 while the
    // counter is at 10 leaves it at 51.
    nextNumber_ = std::max(nextNumber_, window.number + 1);
    // Opening a number that is already in the list replaces that window. Without this, two windows
    // would share a number and find would reach only the front one.
    closeWindow(window.number);
    const std::uint32_t number = window.number;
    insertAtFrontOfLayer(std::move(window));
    return number;
}

bool SimWindowServer::moveWindow(std::uint32_t number, const DisplayRect& bounds) {
    WindowInfo* w = window(number);
    if (!w) return false;
    w->bounds = bounds;
    return true;
}

bool SimWindowServer::raiseWindow(std::uint32_t number) {
    auto it = find(number);
    if (it == windows_.end()) return false;
    // Moved out before the erase, which destroys the element and makes the iterator unusable.
    WindowInfo w = std::move(*it);
    windows_.erase(it);
    insertAtFrontOfLayer(std::move(w));
    return true;
}

// Raises the windows of a process as a group, each within its own layer, and keeps their order
// among themselves: A1, B, A2 on one layer becomes A1, A2, B.
void SimWindowServer::raiseWindowsOf(std::int32_t pid) {
    std::vector<WindowInfo> raised;
    for (const WindowInfo& w : windows_) {
        if (w.ownerPid == pid) raised.push_back(w);
    }
    std::erase_if(windows_, [&](const WindowInfo& w) { return w.ownerPid == pid; });
    // Back to front, so that the front one ends up in front again.
    for (auto it = raised.rbegin(); it != raised.rend(); ++it)
        insertAtFrontOfLayer(std::move(*it));
}

bool SimWindowServer::closeWindow(std::uint32_t number) {
    auto it = find(number);
    if (it == windows_.end()) return false;
    windows_.erase(it);
    return true;
}

void SimWindowServer::closeWindowsOf(std::int32_t pid) {
    std::erase_if(windows_, [&](const WindowInfo& w) { return w.ownerPid == pid; });
}

bool SimWindowServer::placeAbove(std::uint32_t number, std::uint32_t other) {
    auto it = find(number);
    // Everything is checked before the list is touched, so a refusal changes nothing. A window
    // cannot go above itself: once taken out, it could no longer be found as the target.
    if (it == windows_.end() || number == other || !window(other)) return false;
    WindowInfo w = std::move(*it);
    windows_.erase(it);
    // The target is looked up after the erase, because removing a window shifts those behind it.
    windows_.insert(find(other), std::move(w));
    return true;
}

DisplayRect SimWindowServer::toDisplayRect(const ScreenRect& frame) const {
    // Flips between coordinates measured up from the bottom and down from the top of the first
    // display, whichever one mainIndex names. On a screen 900 high, a frame at y 878 with height
    // 22 ends at the top edge and gets y 0. Without displays, a height of 1080 stands in.
    const double mainHeight = screenList.empty() ? 1080 : screenList.front().frame.height;
    return {frame.x, mainHeight - (frame.y + frame.height), frame.width, frame.height};
}

void SimWindowServer::carryOver(const SimWindowServer& before, std::int32_t endedPid) {
    mouse = before.mouse;
    screenList = before.screenList;
    mainIndex = before.mainIndex;
    asleep = before.asleep;
    listUnavailable = before.listUnavailable;
    windows_.clear();
    for (const WindowInfo& w : before.windows_) {
        if (w.ownerPid != endedPid) windows_.push_back(w);
    }
    // Copied, not worked out from the windows that remain, so it stays past the numbers of those
    // just dropped.
    nextNumber_ = before.nextNumber_;
}

} // namespace qc
