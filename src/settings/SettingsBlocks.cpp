/*
 * Builds the shared pieces of the settings panes as plain functions: each takes its texts, colors
 * and child nodes by value and returns one finished node, keeping nothing between calls. Optional
 * texts go through When, whose condition guards the reading of the optional inside the builder. A
 * card stacks its content with no spacing, so the vertical room between rows comes from the
 * padding each row gives itself.
 */
#include "settings/SettingsBlocks.h"

#include "kit/Builders.h"
#include "popover/IconChip.h"
#include "popover/SectionCard.h"

namespace qc {

Node SettingsPaneHeader(std::string title, std::string subtitle, std::string icon, Color tint) {
    Node badge = ZStack({RoundedRectangle(10, CornerStyle::continuous).fill(tint.opacity(0.16)),
                         Image(std::move(icon)).font(18, Weight::semibold).foreground(tint)})
                     .frame(40, 40);
    return HStack(13,
                  {std::move(badge),
                   VStack(2,
                          {Text(std::move(title)).font(19, Weight::bold),
                           Text(std::move(subtitle)).font(11.5).foreground(Color::secondary)},
                          HAlign::leading),
                   Spacer()},
                  VAlign::center);
}

Node SettingsCard(std::optional<std::string> title, std::optional<std::string> footer,
                  std::vector<Node> content) {
    Node heading = When(title.has_value(), [&] {
        return Text(uppercased(*title))
            .font(10.5, Weight::semibold)
            .tracking(0.6)
            .foreground(Color::secondary)
            .padding(Edges::leading, 4);
    });
    Node body = VStack(0, std::move(content), HAlign::center);
    // The modifiers change the node in place, which is why the chain's result can be dropped.
    // Padding comes first so that the fill and the outline enclose the inset content.
    body.padding(EdgeInsets{4, 14, 4, 14})
        .background(RoundedRectangle(12, CornerStyle::continuous).fill(Color::primary.opacity(0.045)))
        .overlay(RoundedRectangle(12, CornerStyle::continuous).stroke(Color::primary.opacity(0.08), 1));
    // The width stays flexible while the height is fixed to what the text needs, so a long
    // footnote wraps instead of being cut.
    Node footnote = When(footer.has_value(), [&] {
        return Text(*footer)
            .font(11)
            .foreground(Color::secondary)
            .fixedSize(false, true)
            .padding(Edges::leading, 4);
    });
    return VStack(8, {std::move(heading), std::move(body), std::move(footnote)}, HAlign::leading);
}

Node SettingsToggleRow(std::string icon, Color tint, std::string title, std::optional<std::string> subtitle,
                       Binding<bool> isOn, bool showsDivider) {
    Node text = VStack(
        2,
        {Text(title).font(13, Weight::medium),
         When(subtitle.has_value(), [&] { return Text(*subtitle).font(11).foreground(Color::secondary); })},
        HAlign::leading);
    // The title serves twice: the text column above took a copy, and the switch takes the string
    // itself as its hidden label. The column must therefore be built before this move.
    Node row = HStack(11,
                      {IconChip(std::move(icon), tint), std::move(text), Spacer(),
                       Toggle(std::move(title), std::move(isOn))
                           .labelsHidden()
                           .toggleStyle(ToggleStyle::switchStyle)
                           .tint(tint)
                           .controlSize(ControlSize::small)},
                      VAlign::center);
    row.padding(EdgeInsets{9, 0, 9, 0});
    return VStack(0, {std::move(row), When(showsDivider, [] { return Divider().opacity(0.4); })},
                  HAlign::center);
}

Node SettingsRow(Node chip, std::string title, std::optional<Node> detail, std::vector<Node> controls) {
    std::vector<Node> column{Text(std::move(title)).font(13, Weight::medium)};
    // The detail goes in as the caller styled it; no font or color is set on it here.
    if (detail) column.push_back(std::move(*detail));
    std::vector<Node> items{std::move(chip), VStack(2, std::move(column), HAlign::leading), Spacer()};
    // Controls keep the caller's order after the spacer, so two controls make a row of five items.
    // The loop needs a non-const reference to resize each node and then move it out.
    for (Node& control : controls)
        items.push_back(std::move(control.controlSize(ControlSize::small)));
    Node row = HStack(11, std::move(items), VAlign::center);
    row.padding(EdgeInsets{9, 0, 9, 0});
    return row;
}

} // namespace qc
