/*
 * Lays out the hot key reminder on the left and the switch button on the right. The binding is
 * read once to draw the button and again when it is clicked.
 */
#include "popover/FooterBar.h"

#include "kit/Builders.h"

namespace qc {

Node FooterBar(std::string hotkey, Binding<bool> isActive) {
    // One reading decides both the colours and the title, so they cannot disagree within a build.
    const bool active = isActive.get();
    Node capsule = HStack(5, {Image("keyboard").font(9, Weight::semibold).foreground(Color::secondary),
                              Text(std::move(hotkey))
                                  .font(11, Weight::semibold, Design::rounded)
                                  .foreground(Color::secondary)})
                       .padding(EdgeInsets{4, 8, 4, 8})
                       .background(Capsule().fill(Color::primary.opacity(0.06)));
    LinearGradient fill =
        active
            ? LinearGradient({Color::red, Color::red.opacity(0.8)}, UnitPoint::leading, UnitPoint::trailing)
            : LinearGradient({Color::blue, Color::indigo}, UnitPoint::leading, UnitPoint::trailing);
    Node label = Text(active ? "End Protection" : "Protect Now")
                     .font(12, Weight::semibold)
                     .foreground(Color::white)
                     .padding(EdgeInsets{7, 14, 7, 14})
                     .background(Capsule().fill(std::move(fill)));
    // The click flips the value as it stands then, not the one drawn: if protection was armed
    // since the last build, the click ends it. The binding is captured by copy, because the
    // parameter is gone by then.
    Node protect = Button(std::move(label), [isActive] {
                       isActive.set(!isActive.get());
                   }).buttonStyle(ButtonStyle::plain);
    return HStack({std::move(capsule), Spacer(), std::move(protect)}, VAlign::center);
}

} // namespace qc
