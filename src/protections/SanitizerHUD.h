#pragma once

#include "platform/KeyText.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "protections/ClipboardSensitivity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qc {

class Services;
class WindowServer;

// The notice of a held paste: a small banner at the top centre of the screen under the pointer, for 2.6
// seconds, fading in and out. It tells the user at once that the paste was held, why, and how to paste
// anyway. Screen captures and screen sharing leave it out: only the user sees it, never the audience.
// The panel is made on the first flash and reused for every later one.
class SanitizerHUD final {
public:
    using Kind = ClipboardSensitivity::Kind;

    static constexpr double visibleSeconds = 2.6;
    static constexpr double fadeInSeconds = 0.18;
    static constexpr double fadeOutSeconds = 0.3;
    // The status-window level: above ordinary and floating windows.
    static constexpr int level = 25;
    static constexpr double width = 380;
    static constexpr double height = 66;
    // Between the top of the screen's visible frame and the notice.
    static constexpr double topInset = 16;
    static constexpr const char* symbol = "exclamationmark.shield.fill";
    static constexpr const char* title = "Paste held";
    // Follows the reason on the notice's second line.
    static constexpr const char* instruction = " \u00B7 press \u2318V again to paste anyway";

    explicit SanitizerHUD(Services& services);
    SanitizerHUD(const SanitizerHUD&) = delete;
    SanitizerHUD& operator=(const SanitizerHUD&) = delete;

    static SanitizerHUD& shared();

    // Shows (or shows again) the notice for the kind, on the screen under the pointer, and restarts its
    // time on screen.
    void flash(Kind kind);

    // The reason given for a kind ("Looks like an API key").
    static std::string_view detail(Kind kind);
    // What the notice shows for a kind, its keys written as the desktop writes them. It names the kind
    // only: the clipboard's text never appears.
    static PanelContent content(Kind kind, KeyNames keyNames = KeyNames::symbols);
    static PanelStyle style();

    // The notice's panel, once a flash made it.
    Panel* panel() const { return panel_.get(); }
    // How many flashes so far.
    std::uint64_t generation() const { return generation_; }

private:
    void dismiss();
    void positionTopCenter(Panel& panel);

    WindowServer& windowServer_;
    Panels& panels_;
    RunLoop& runLoop_;
    KeyNames keyNames_;
    std::unique_ptr<Panel> panel_;
    Timer dismissWork_;
    Timer fadeOutDone_;
    // A fade-out hides the panel only when no flash came after it began.
    std::uint64_t generation_ = 0;
};

} // namespace qc
