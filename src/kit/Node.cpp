/*
 * Defines the chained setters that view code uses to configure a node, along with its copy and
 * move operations and two helpers on node kinds. Setters take one of two routes: most write a
 * field of props, where the last call wins, while padding, frames, layers and drawing effects
 * append to modifiers, where each call adds an entry and the order counts. Each returns the node
 * as an lvalue; the rvalue overloads in the header call these and move the result on.
 */
#include "kit/Node.h"

#include "kit/Builders.h"

#include <utility>

namespace qc {

Node::Node() = default;
// Children are copied with their whole subtrees, but slot and mounted are pointers, so the copy
// refers to the same slot and the same live component.
Node::Node(const Node& other) = default;
// noexcept matters: a growing std::vector<Node> moves its elements only if that cannot throw, and
// would otherwise copy each subtree.
Node::Node(Node&& other) noexcept = default;
Node& Node::operator=(const Node& other) = default;
Node& Node::operator=(Node&& other) noexcept = default;
Node::~Node() = default;

Node& Node::id(std::string value) & {
    props.id = std::move(value);
    return *this;
}
Node& Node::help(std::string tip) & {
    props.help = std::move(tip);
    return *this;
}
Node& Node::accessibilityLabel(std::string label) & {
    props.accessibilityLabel = std::move(label);
    return *this;
}
Node& Node::disabled(bool isDisabled) & {
    props.disabled = isDisabled;
    return *this;
}
// There is one handler per node, so a second call replaces the first. The same goes for onTap and
// onSubmit.
Node& Node::onHover(std::function<void(bool)> fn) & {
    props.onHover = std::move(fn);
    return *this;
}
Node& Node::onTap(std::function<void()> fn) & {
    props.onTap = std::move(fn);
    return *this;
}
Node& Node::contentShape(Shape shape) & {
    props.contentShape = shape;
    return *this;
}
Node& Node::tag(std::string value) & {
    props.tag = std::move(value);
    return *this;
}

// The names differ from the header's: value is the animation here, and key is the number whose
// change starts it.
Node& Node::animation(Animation value, std::int64_t key) & {
    props.animation = value;
    props.animationValue = key;
    return *this;
}

// Replaces the whole font, not just its size: a later font(11) returns to regular weight and
// standard design, whatever an earlier call chose.
Node& Node::font(double size, Weight weight, Design design) & {
    return font(Font{size, weight, design});
}
Node& Node::font(Font value) & {
    props.font = value;
    return *this;
}
// Kept apart from props.font, so a later font() leaves it on.
Node& Node::monospacedDigit() & {
    props.monospacedDigit = true;
    return *this;
}
Node& Node::foreground(Color color) & {
    props.foreground = color;
    return *this;
}
Node& Node::tracking(double points) & {
    props.tracking = points;
    return *this;
}
Node& Node::lineLimit(int lines) & {
    props.lineLimit = lines;
    return *this;
}
Node& Node::multilineTextAlignment(TextAlignment alignment) & {
    props.multilineAlignment = alignment;
    return *this;
}
// Both flags are written each time: fixedSize(true, false) followed by fixedSize(false, true)
// leaves only the height fixed.
Node& Node::fixedSize(bool horizontal, bool vertical) & {
    props.fixedWidth = horizontal;
    props.fixedHeight = vertical;
    return *this;
}

Node& Node::textSelection(bool selectable) & {
    props.textSelectable = selectable;
    return *this;
}

Node& Node::roomFor(std::string measured) & {
    props.roomFor = std::move(measured);
    return *this;
}

Node& Node::symbolRendering(SymbolRendering rendering) & {
    props.symbolRendering = rendering;
    return *this;
}
Node& Node::fill(Paint paint) & {
    props.fill = std::move(paint);
    return *this;
}
Node& Node::stroke(Paint paint, double lineWidth) & {
    props.stroke = Stroke{std::move(paint), lineWidth, false};
    return *this;
}
// Shares props.stroke with stroke(), so the later of the two calls wins; the last member tells
// them apart.
Node& Node::strokeBorder(Paint paint, double lineWidth) & {
    props.stroke = Stroke{std::move(paint), lineWidth, true};
    return *this;
}

Node& Node::tint(Color color) & {
    props.tint = color;
    return *this;
}
Node& Node::labelsHidden() & {
    props.labelsHidden = true;
    return *this;
}
Node& Node::controlSize(ControlSize size) & {
    props.controlSize = size;
    return *this;
}
Node& Node::toggleStyle(ToggleStyle style) & {
    props.toggleStyle = style;
    return *this;
}
Node& Node::buttonStyle(ButtonStyle style) & {
    props.buttonStyle = style;
    return *this;
}
Node& Node::keyboardShortcut(KeyboardShortcut shortcut) & {
    props.keyboardShortcut = shortcut;
    return *this;
}
Node& Node::menuStyle(MenuStyle style) & {
    props.menuStyle = style;
    return *this;
}
Node& Node::pickerStyle(PickerStyle style) & {
    props.pickerStyle = style;
    return *this;
}
Node& Node::onSubmit(std::function<void()> fn) & {
    props.onSubmit = std::move(fn);
    return *this;
}

Node& Node::padding(double all) & {
    return padding(EdgeInsets::all(all));
}
Node& Node::padding(Edges edges, double amount) & {
    return padding(EdgeInsets::on(edges, amount));
}
// The other padding overloads end here. Each call appends rather than replaces, so
// padding(4).padding(4) adds 8 on each side.
Node& Node::padding(EdgeInsets insets) & {
    modifiers.emplace_back(Padding{insets});
    return *this;
}
Node& Node::frame(Frame value) & {
    modifiers.emplace_back(std::move(value));
    return *this;
}
// The minimum and maximum fields stay unset, so only the fixed size applies.
Node& Node::frame(double width, double height, Alignment alignment) & {
    Frame value;
    value.width = width;
    value.height = height;
    value.alignment = alignment;
    return frame(std::move(value));
}
// The content is held by the modifier, not in children, so code that walks the tree must visit
// modifiers as well, as Inspector does.
Node& Node::background(Node content, Alignment alignment) & {
    modifiers.emplace_back(BackgroundLayer{std::move(content), alignment});
    return *this;
}
Node& Node::background(Paint paint) & {
    return background(Rectangle().fill(std::move(paint)));
}
Node& Node::overlay(Node content, Alignment alignment) & {
    modifiers.emplace_back(Overlay{std::move(content), alignment});
    return *this;
}
// Entries multiply: opacity(0.5) twice draws at 0.25.
Node& Node::opacity(double value) & {
    modifiers.emplace_back(Opacity{value});
    return *this;
}
Node& Node::clipShape(Shape shape) & {
    modifiers.emplace_back(Clip{shape});
    return *this;
}
// As a clip, it rounds only what was applied before it: a background added afterwards keeps its
// square corners.
Node& Node::cornerRadius(double radius) & {
    return clipShape(Shape{ShapeKind::roundedRectangle, radius, CornerStyle::circular});
}
Node& Node::offset(double x, double y) & {
    modifiers.emplace_back(Offset{x, y});
    return *this;
}
Node& Node::shadow(Color color, double radius, double x, double y) & {
    modifiers.emplace_back(Shadow{color, radius, x, y});
    return *this;
}
Node& Node::scaleEffect(double factor, UnitPoint anchor) & {
    modifiers.emplace_back(Scale{factor, factor, anchor});
    return *this;
}

// Inspector relies on this to decide whether a node's text serves as its accessible name. A new
// control kind must be added here, as the default quietly answers false.
bool isControl(NodeKind kind) {
    switch (kind) {
    case NodeKind::toggle:
    case NodeKind::button:
    case NodeKind::menu:
    case NodeKind::picker:
    case NodeKind::textField:
    case NodeKind::textEditor:
    case NodeKind::disclosure:
        return true;
    default:
        return false;
    }
}

// There is no default case, so a compiler that checks enum switches can warn when a kind is added
// without a name. The final "?" is reached only by a value outside the enumerators. The results
// are string literals, which callers must not free.
const char* name(NodeKind kind) {
    switch (kind) {
    case NodeKind::empty:
        return "empty";
    case NodeKind::vstack:
        return "vstack";
    case NodeKind::hstack:
        return "hstack";
    case NodeKind::zstack:
        return "zstack";
    case NodeKind::flow:
        return "flow";
    case NodeKind::list:
        return "list";
    case NodeKind::scroll:
        return "scroll";
    case NodeKind::spacer:
        return "spacer";
    case NodeKind::divider:
        return "divider";
    case NodeKind::text:
        return "text";
    case NodeKind::image:
        return "image";
    case NodeKind::shape:
        return "shape";
    case NodeKind::toggle:
        return "toggle";
    case NodeKind::button:
        return "button";
    case NodeKind::menu:
        return "menu";
    case NodeKind::popover:
        return "popover";
    case NodeKind::picker:
        return "picker";
    case NodeKind::textField:
        return "textField";
    case NodeKind::textEditor:
        return "textEditor";
    case NodeKind::disclosure:
        return "disclosure";
    case NodeKind::webView:
        return "webView";
    case NodeKind::progress:
        return "progress";
    case NodeKind::sheet:
        return "sheet";
    case NodeKind::component:
        return "component";
    }
    return "?";
}

} // namespace qc
