#pragma once

#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"
#include "platform/WindowServer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qc {

class Services;
struct Platform;

// Covers other applications' windows with opaque panels while Privacy Mode is on, so that a viewer of a
// screen capture sees a neutral card ("… Hidden for Privacy") in place of the window. Two rules choose
// the windows: every window of an application on the user's blur list (while "blurConfidentialApps" is
// on), and in Present Mode every window of every regular application but the front application's
// active window group. A peek exempts a set of windows for a while.
//
// While armed it makes a pass every 0.2 seconds and whenever an application becomes active, keeping one
// panel per covered window directly in front of it. Panels are kept per window number from pass to
// pass; a panel is moved only when its window moved, re-levelled only when the window's layer changed
// and re-ordered only when the window list no longer shows it directly in front of its window. A pass
// that finds the window list and everything else it depends on as the last pass left them touches no
// panel at all.
class WindowBlurOverlay final {
public:
    // One on-screen window as a pass sees it.
    struct WindowSample {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        int layer = 0;
        DisplayRect frame; // global display coordinates, from the top left of the main display

        bool operator==(const WindowSample&) const = default;
    };
    // One running application with a bundle identifier.
    struct AppSample {
        std::string bundleId;
        std::string name;
        bool isRegular = false;

        bool operator==(const AppSample&) const = default;
    };
    using Apps = std::unordered_map<std::int32_t, AppSample>;
    // Covered window numbers, each with the name its card shows.
    using Masks = std::unordered_map<std::uint32_t, std::string>;

    static constexpr double passInterval = 0.2;

    explicit WindowBlurOverlay(Services& services);
    ~WindowBlurOverlay();
    WindowBlurOverlay(const WindowBlurOverlay&) = delete;
    WindowBlurOverlay& operator=(const WindowBlurOverlay&) = delete;

    static WindowBlurOverlay& shared();

    // Arms (true: panels rebuilt from scratch, one pass at once, then the timer and the activation
    // observer) or disarms (false: the timer, every panel and the observer go).
    void updateAppBlurs(bool active);
    // The window numbers of the front application's active window group; empty when the window list
    // cannot be read.
    std::set<std::uint32_t> frontWindowGroup();
    // One pass; the timer and activations run it.
    void refreshBlurs();
    // Stops tracking, removes every panel and the observers.
    void removeBlurs();

    bool isTracking() const { return isTracking_; }
    // How many windows have a panel.
    std::size_t panelCount() const { return panels_.size(); }

    // The frontmost process's window group: its first window of layer 0 with every window of layers 1
    // to 8 in front of it, else its first window of layers 1 to 8 alone; only windows at least 40 × 40
    // count.
    static std::set<std::uint32_t> activeGroup(const std::vector<WindowSample>& windows,
                                               std::optional<std::int32_t> frontPid);
    // The windows to cover, each with the name its card shows.
    static Masks masks(const std::vector<WindowSample>& windows, const Apps& apps,
                       const std::set<std::string>& listed, bool presenting,
                       const std::set<std::uint32_t>& activeGroup, const std::set<std::uint32_t>& peeking,
                       std::int32_t ownPid);
    // The card a mask panel shows for an application.
    static PanelContent overlayContent(const std::string& appName);

private:
    struct BlurEntry {
        std::unique_ptr<Panel> panel;
        ScreenRect frame; // the frame last applied to the panel
        int level = 0;
        bool ordered = false;
        std::uint64_t seenInPass = 0;
    };
    // What a pass depends on besides the window list.
    struct Inputs {
        bool presenting = false;
        bool listing = false;
        std::uint64_t listedVersion = 0;
        std::uint64_t appsVersion = 0;
        std::optional<std::int32_t> frontPid;
        std::set<std::uint32_t> peeking;
        double mainHeight = 0;

        bool operator==(const Inputs&) const = default;
    };

    // The on-screen windows, front to back; none when there is no window list.
    std::optional<std::vector<WindowSample>> currentWindows() const;
    static std::vector<WindowSample> samplesOf(const std::vector<WindowInfo>& list);
    const std::set<std::string>& listedApps();
    const Apps& runningApps();
    void clearPanels();
    void placePanels(const std::vector<WindowSample>& samples, const Masks& wanted, double mainHeight);

    Services& services_;
    Platform& platform_;
    std::unordered_map<std::uint32_t, BlurEntry> panels_;
    Timer trackingTimer_;
    Connection activationObserver_;
    bool isTracking_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Kept while armed, so that a pass reads the blur list and the running applications again only
    // after they changed.
    Connection rulesObserver_;
    Connection appsObserver_;
    std::set<std::string> listed_;
    std::optional<std::uint64_t> listedBuilt_;
    std::uint64_t listedVersion_ = 0;
    Apps apps_;
    std::optional<std::uint64_t> appsBuilt_;
    std::uint64_t appsVersion_ = 0;

    // The window list as this pass reads it, and as the last pass that placed the panels read it.
    std::vector<WindowInfo> windows_;
    std::vector<WindowInfo> lastWindows_;
    std::optional<Inputs> lastInputs_;
    std::uint64_t pass_ = 0;
};

} // namespace qc
