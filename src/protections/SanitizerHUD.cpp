#include "protections/SanitizerHUD.h"

#include "core/Services.h"
#include "platform/Environment.h"

#include <vector>

namespace qc {

namespace {

// The pointer's screen: the pointer on a screen's top edge belongs to it and on its bottom edge does
// not, as the pointer's y reaches the top of the screen it is on (a frame's maxY) but never its bottom.
bool holdsPointer(const ScreenRect& frame, ScreenPoint p) {
    return p.x >= frame.x && p.x < frame.x + frame.width && p.y > frame.y && p.y <= frame.y + frame.height;
}

} // namespace

SanitizerHUD::SanitizerHUD(Services& services)
    : windowServer_(services.platform().windowServer), panels_(services.platform().panels),
      runLoop_(services.platform().runLoop), keyNames_(services.platform().environment.keyNames()) {}

SanitizerHUD& SanitizerHUD::shared() {
    return Services::current().get<SanitizerHUD>();
}

std::string_view SanitizerHUD::detail(Kind kind) {
    switch (kind) {
    case Kind::privateKey:
        return "Looks like a private key";
    case Kind::jwt:
        return "Looks like an auth token";
    case Kind::apiKey:
        return "Looks like an API key";
    case Kind::creditCard:
        return "Looks like a card number";
    case Kind::longSecret:
        return "Looks like a password or token";
    }
    return "Looks like a password or token";
}

PanelContent SanitizerHUD::content(Kind kind, KeyNames keyNames) {
    PanelContent content;
    content.fill = PanelColor{false, 0.85, 0.2, 0.2, 1};
    content.fillEnd = PanelColor{false, 0.7, 0.1, 0.3, 1};
    content.cornerRadius = 14;
    content.outline = PanelColor{false, 1, 1, 1, 0.25};
    content.notice =
        PanelNotice{symbol, title, std::string(detail(kind)) + KeyText::inText(instruction, keyNames),
                    PanelNotice::Layout::banner};
    return content;
}

PanelStyle SanitizerHUD::style() {
    return PanelStyle{
        .level = level,
        .shownInCaptures = false,
        .onAllSpaces = true,
        .inWindowCycle = true,
        .hasShadow = true,
    };
}

void SanitizerHUD::flash(Kind kind) {
    ++generation_;
    if (!panel_) {
        panel_ = panels_.makePanel(style(), content(kind, keyNames_));
        panel_->setFrame(ScreenRect{0, 0, width, height}, false);
    } else {
        panel_->setContent(content(kind, keyNames_));
    }
    positionTopCenter(*panel_);
    panel_->setAlpha(0, 0);
    panel_->orderFront();
    panel_->setAlpha(1, fadeInSeconds);
    // Replacing the pending dismissal cancels it: the notice stays its full time after the last flash.
    dismissWork_ = runLoop_.after(visibleSeconds, [this] { dismiss(); });
}

void SanitizerHUD::dismiss() {
    if (!panel_) return;
    const std::uint64_t began = generation_;
    panel_->setAlpha(0, fadeOutSeconds);
    fadeOutDone_ = runLoop_.after(fadeOutSeconds, [this, began] {
        if (generation_ == began && panel_) panel_->orderOut(); // else a newer flash owns the panel
    });
}

void SanitizerHUD::positionTopCenter(Panel& panel) {
    const std::vector<ScreenInfo> screens = windowServer_.screens();
    const ScreenPoint pointer = windowServer_.mouseLocation();
    std::optional<ScreenInfo> target;
    for (const ScreenInfo& screen : screens) {
        if (holdsPointer(screen.frame, pointer)) {
            target = screen;
            break;
        }
    }
    if (!target) target = windowServer_.mainScreen();
    if (!target && !screens.empty()) target = screens.front();
    if (!target) return; // no screen at all: the notice stays where it was
    const ScreenRect& visible = target->visibleFrame;
    panel.setFrame(ScreenRect{visible.x + visible.width / 2 - width / 2,
                              visible.y + visible.height - height - topInset, width, height},
                   false);
}

} // namespace qc
