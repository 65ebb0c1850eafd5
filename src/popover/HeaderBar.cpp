/*
 * Draws the popover's top band: the logo, the name and two round icon buttons. The buttons change
 * nothing themselves; each calls an action it was given, and HeaderBar's actions pass the request
 * to the shell. Only the hover highlight is state of the button's own.
 */
#include "popover/HeaderBar.h"

#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/Shell.h"
#include "popover/BrandMark.h"

namespace qc {

IconButton::IconButton(std::string system, std::string label, std::function<void()> action)
    : system_(std::move(system)), label_(std::move(label)), action_(std::move(action)) {}

// Takes new inputs but leaves hovering_ alone, so a button under the pointer keeps its highlight.
void IconButton::update(std::string system, std::string label, std::function<void()> action) {
    system_ = std::move(system);
    label_ = std::move(label);
    action_ = std::move(action);
}

Node IconButton::body() {
    // The circle is there in both states and only its opacity changes, from 0 to 0.1, so hovering
    // does not alter the layout.
    Node face = Image(system_)
                    .font(12, Weight::semibold)
                    .foreground(Color::secondary)
                    .frame(26, 26)
                    .background(Circle().fill(Color::primary.opacity(hovering_ ? 0.1 : 0)));
    // The hover handler captures this, so the node must not be used after the button is gone.
    return Button(std::move(face), action_)
        .buttonStyle(ButtonStyle::plain)
        .onHover([this](bool inside) { setState(hovering_, inside); })
        .help(label_)
        .accessibilityLabel(label_);
}

Node HeaderBar(Shell& shell) {
    // Both actions keep this pointer and run after HeaderBar has returned, so the shell must
    // outlive the nodes.
    Shell* to = &shell;
    return HStack(10,
                  {BrandMark(30),
                   VStack(1,
                          {Text("Quietcurtain").font(15, Weight::bold),
                           Text("Screen-share privacy").font(10).foreground(Color::secondary)},
                          HAlign::leading),
                   Spacer(),
                   // The application delegate answers by closing the popover and showing the settings window.
                   Embed<IconButton>("settings", std::string("slider.horizontal.3"),
                                     desktopText("Open the Control Panel"),
                                     std::function<void()>([to] { to->sendAction("openPreferences"); })),
                   Embed<IconButton>("quit", std::string("power"), std::string("Quit Quietcurtain"),
                                     std::function<void()>([to] { to->quitConfirmingIfProtected(); }))},
                  VAlign::center);
}

} // namespace qc
