/*
 * Builds the pieces that present one permission: a row with a state pill and remedy buttons, the
 * popover that explains it, and a plain row for a permission that is never requested. What they
 * show is derived from the values handed in, and a permission is acted on only through the item's
 * fix or its settings link. needsAction decides both whether the row offers buttons and how urgent
 * the popover looks. PermissionRow holds its own copy of the item beside the popover and hover
 * flags; update() replaces the copy and leaves the flags.
 */
#include "settings/PermissionRow.h"

#include "core/Services.h"
#include "kit/Builders.h"
#include "permissions/PermissionsModel.h"
#include "popover/IconChip.h"

namespace qc {

namespace {

using Kind = PermissionItem::State::Kind;

// For these two kinds the pill shows fixed words in place of the state's text, so the popover
// gives that text in full as a note.
bool carriesNote(const PermissionItem::State& state) {
    return state.kind() == Kind::unknown || state.kind() == Kind::failed;
}

Node capsuleLabel(std::string text, Color color) {
    // A pill never wraps: its text keeps its own width.
    return Text(std::move(text))
        .font(10, Weight::semibold)
        .foreground(color)
        .fixedSize()
        .padding(EdgeInsets{2, 7, 2, 7})
        .background(Capsule().fill(color.opacity(0.14)));
}

// The body text may give way in width but not in height, so a long paragraph wraps inside the
// popover and is not cut short.
Node section(const std::string& caption, const std::string& body, Color captionColor, Color bodyColor,
             double bodySize) {
    return VStack(4,
                  {Text(caption).font(10, Weight::semibold).tracking(0.5).foreground(captionColor),
                   Text(body).font(bodySize).foreground(bodyColor).fixedSize(false, true)},
                  HAlign::leading);
}

// The address is captured by value because the action runs later, when update() may have replaced
// the item it came from.
std::function<void()> openLink(const std::string& url) {
    return [url] { PermissionsModel::openSettings(url); };
}

} // namespace

Color tintColor(PermissionItem::Tint tint) {
    switch (tint) {
    case PermissionItem::Tint::orange:
        return Color::orange;
    case PermissionItem::Tint::red:
        return Color::red;
    case PermissionItem::Tint::indigo:
        return Color::indigo;
    case PermissionItem::Tint::green:
        return Color::green;
    }
    // Reached only by a value that has no case above; a new tint shows in this colour until it
    // gets one.
    return Color::secondary;
}

// An unknown state is tested apart from blocks(), as summarize() in the Permissions pane also
// counts the two apart.
bool needsAction(const PermissionItem::State& state) {
    return state.kind() == Kind::unknown || state.blocks();
}

Node StatusPill(const PermissionItem::State& state, std::string_view about) {
    const auto pill = [about](const char* text, Color color) {
        return capsuleLabel(desktopText(text, about), color);
    };
    switch (state.kind()) {
    case Kind::unknown:
        // The comparison needs the exact text, with the single ellipsis character. summarize() in
        // the Permissions pane makes the same comparison, so a change of wording has to reach both
        // places and whatever sets the text. An unknown state with other text reads "Can't tell".
        return pill(state.text() == "Checking\u2026" ? "Checking\u2026" : "Can't tell", Color::secondary);
    case Kind::failed:
        return pill("Not working", Color::orange);
    case Kind::granted:
        return pill("Granted", Color::green);
    case Kind::missing:
        return pill("Not granted", Color::orange);
    case Kind::notAsked:
        return pill("Not asked yet", Color::blue);
    // Leaves the switch for the shared return below, which also gives a pill for a value outside
    // the listed kinds.
    case Kind::notNeeded:
        break;
    }
    return pill("Not needed", Color::secondary);
}

// --- PermissionRow ---

PermissionRow::PermissionRow(PermissionItem item, bool showsDivider)
    : item_(std::move(item)), showsDivider_(showsDivider) {}

void PermissionRow::update(PermissionItem item, bool showsDivider) {
    item_ = std::move(item);
    showsDivider_ = showsDivider;
}

Node PermissionRow::body() {
    const PermissionItem& item = item_;
    // Both halves matter: a permission that needs the user but has neither a fix nor a link would
    // get an empty, padded strip, and one already granted shows no buttons in the row, although
    // its popover still offers them.
    const bool action = needsAction(item.state) && (item.fix || item.settingsURL);
    Node actions = When(action, [&] {
        Node fix = When(item.fix.has_value(), [&] {
            return Button(item.fix->label, item.fix->run)
                .controlSize(ControlSize::small)
                .buttonStyle(ButtonStyle::borderedProminent);
        });
        Node link = When(item.settingsURL.has_value(), [&] {
            return Button("Open System Settings", openLink(*item.settingsURL))
                .controlSize(ControlSize::small);
        });
        return HStack(8, {std::move(fix), std::move(link)}, VAlign::center).padding(Edges::top, 3);
    });
    Node column = VStack(
        3,
        {HStack(7, {Text(item.title).font(13, Weight::medium), StatusPill(item.state, item.id)},
                VAlign::center),
         Text("Needed for: " + item.feature).font(11).foreground(Color::secondary), std::move(actions)},
        HAlign::leading);

    Node infoFace = Image("info.circle")
                        .font(14)
                        .foreground(isHoveringInfo_ ? Color::primary : Color::secondary)
                        .padding(4)
                        .contentShape(Shape{ShapeKind::rectangle});
    Node infoButton = Button(std::move(infoFace), [this] { setState(showInfo_, !showInfo_); })
                          .buttonStyle(ButtonStyle::plain)
                          .onHover([this](bool inside) { setState(isHoveringInfo_, inside); })
                          .help("Why is this needed?");
    // The info button, the popover and its remedies all work on showInfo_: the button toggles it,
    // the popover is bound to it, and dismiss sets it to false. The content is built from item_,
    // so it follows the latest update().
    Node info = Popover(std::move(infoButton), bindState(showInfo_), Edges::trailing, [this] {
        return PermissionInfoPopover(item_, [this] { setState(showInfo_, false); });
    });

    Node line =
        HStack(11, {IconChip(item.icon, tintColor(item.tint)), std::move(column), Spacer(8), std::move(info)},
               VAlign::center);
    line.padding(EdgeInsets{8, 0, 8, 0});
    return VStack(0, {std::move(line), When(showsDivider_, [] { return Divider(); })}, HAlign::leading);
}

// --- PermissionInfoPopover ---

Node PermissionInfoPopover(const PermissionItem& item, std::function<void()> dismiss) {
    // Sets the tone only, not which remedies appear. With a granted permission the fix button is
    // not prominent, the link reads "Open in System Settings" and the consequence has a secondary
    // caption instead of an orange one.
    const bool urgent = needsAction(item.state);
    const Color tint = tintColor(item.tint);
    Node header = HStack(10,
                         {IconChip(item.icon, tint),
                          VStack(2,
                                 {Text(item.title).font(13, Weight::semibold),
                                  Text("Needed for: " + item.feature).font(11).foreground(Color::secondary)},
                                 HAlign::leading),
                          Spacer(8), StatusPill(item.state, item.id)},
                         VAlign::center);
    // A hint that is present but empty counts as none, so no caption stands over a blank section.
    const bool hint = item.regrantHint && !item.regrantHint->empty();
    const bool remedies = item.fix || item.settingsURL;
    Node buttons = When(remedies, [&] {
        Node fix = When(item.fix.has_value(), [&] {
            // The button's action outlives this call and perhaps the item, so it holds copies of
            // run and dismiss.
            std::function<void()> run = item.fix->run;
            Node button = Button(item.fix->label, [run, dismiss] {
                              // Calling an empty std::function throws, hence the test. dismiss has
                              // no such test, so the caller must pass something callable. It comes
                              // last, so the popover closes once the fix has returned.
                              if (run) run();
                              dismiss();
                          }).controlSize(ControlSize::small);
            if (urgent) button.buttonStyle(ButtonStyle::borderedProminent);
            return button;
        });
        Node link = When(item.settingsURL.has_value(), [&] {
            std::function<void()> open = openLink(*item.settingsURL);
            return Button(urgent ? "Open System Settings" : "Open in System Settings",
                          [open, dismiss] {
                              open();
                              dismiss();
                          })
                .controlSize(ControlSize::small);
        });
        return HStack(8, {std::move(fix), std::move(link), Spacer()}, VAlign::center);
    });
    return VStack(13,
                  {std::move(header), Divider(),
                   section("WHY IT'S NEEDED", item.reason, Color::secondary, Color::primary, 11.5),
                   section("WITHOUT THIS PERMISSION", item.consequence,
                           urgent ? Color::orange : Color::secondary, Color::secondary, 11.5),
                   When(hint,
                        [&] {
                            return section("HOW TO GRANT & TROUBLESHOOT", *item.regrantHint, Color::secondary,
                                           Color::secondary, 11);
                        }),
                   When(carriesNote(item.state),
                        [&] {
                            return section("STATUS NOTE", item.state.text(), Color::secondary,
                                           Color::secondary, 11);
                        }),
                   When(remedies, [] { return Divider(); }), std::move(buttons)},
                  HAlign::leading)
        .padding(15)
        .frame(Frame{.width = 350});
}

// --- DeclinedRow ---

Node DeclinedRow(std::string icon, std::string title, std::string detail, bool showsDivider) {
    // There is no state to read here, so the pill's text and colour are constant. The row is
    // aligned to the top, unlike PermissionRow, which keeps the icon beside the title when the
    // detail wraps over several lines.
    Node line =
        HStack(11,
               {IconChip(std::move(icon), Color::green),
                VStack(2,
                       {HStack(7,
                               {Text(std::move(title)).font(13, Weight::medium),
                                capsuleLabel("Never requested", Color::green)},
                               VAlign::center),
                        Text(std::move(detail)).font(11).foreground(Color::secondary).fixedSize(false, true)},
                       HAlign::leading),
                Spacer(0)},
               VAlign::top);
    line.padding(EdgeInsets{10, 0, 10, 0});
    return VStack(0, {std::move(line), When(showsDivider, [] { return Divider(); })}, HAlign::leading);
}

} // namespace qc
