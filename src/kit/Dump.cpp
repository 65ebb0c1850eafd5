/*
 * Writes a node tree as indented text by walking it depth first and appending to one string. For
 * each node the walk writes the kind, then a Line gathers the quoted text, the settings from
 * describeProps and the modifiers through ModifierText. Children follow one level deeper, and
 * after them the contents of backgrounds and overlays. The small describe and name helpers turn
 * single values into text and hold no changing state. Bindings are read during the walk, so the
 * text shows their values at the time of the dump.
 */
#include "kit/Dump.h"

#include "kit/Component.h"
#include "kit/NumberFormat.h"

#include <array>
#include <utility>

namespace qc {

namespace {

// Escapes line feeds, double quotes and backslashes, so a line feed in the text can't break the
// rule of one node a line and the closing quote stays recognisable. A text of a, quote, b comes
// out as "a\"b". Other bytes, tabs and UTF-8 sequences included, pass through unchanged.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Declaring name inside this unnamed namespace hides the overloads in qc from ordinary lookup.
// Calls such as name(font.weight) still reach those through argument-dependent lookup, because
// their enums belong to qc.
const char* name(HAlign alignment) {
    switch (alignment) {
    case HAlign::leading:
        return "leading";
    case HAlign::center:
        return "center";
    case HAlign::trailing:
        return "trailing";
    }
    return "?";
}

const char* name(VAlign alignment) {
    switch (alignment) {
    case VAlign::top:
        return "top";
    case VAlign::center:
        return "center";
    case VAlign::bottom:
        return "bottom";
    case VAlign::firstTextBaseline:
        return "firstTextBaseline";
    case VAlign::lastTextBaseline:
        return "lastTextBaseline";
    }
    return "?";
}

// Horizontal comes first, the reverse of the constants' names: Alignment::topLeading gives
// "leading,top". The first operand is wrapped in std::string because two C strings can't be joined
// with +.
std::string describe(Alignment alignment) {
    return std::string(name(alignment.horizontal)) + "," + name(alignment.vertical);
}

// Compares the coordinates exactly, so {0.5, 0} gives "top" while a point a rounding error away
// falls through to the form with coordinates in parentheses.
std::string describe(UnitPoint point) {
    // Built once, on the first call. The nine values are distinct, so the order of the entries
    // doesn't affect the result.
    static const std::array<std::pair<UnitPoint, const char*>, 9> named{{
        {UnitPoint::center, "center"},
        {UnitPoint::top, "top"},
        {UnitPoint::bottom, "bottom"},
        {UnitPoint::leading, "leading"},
        {UnitPoint::trailing, "trailing"},
        {UnitPoint::topLeading, "topLeading"},
        {UnitPoint::topTrailing, "topTrailing"},
        {UnitPoint::bottomLeading, "bottomLeading"},
        {UnitPoint::bottomTrailing, "bottomTrailing"},
    }};
    for (const auto& [value, label] : named) {
        if (value == point) return label;
    }
    return "(" + formatNumber(point.x) + "," + formatNumber(point.y) + ")";
}

std::string describe(const Paint& paint) {
    if (const auto* color = std::get_if<Color>(&paint)) return describe(*color);
    // Whatever isn't a Color is taken to be a gradient; std::get throws std::bad_variant_access if
    // the paint holds anything else, so a new kind of paint needs its own branch before this line.
    const auto& gradient = std::get<LinearGradient>(paint);
    std::string text = "linear(";
    for (std::size_t i = 0; i < gradient.stops.size(); ++i) {
        // Puts the space between stops only; the one before the start point is added after the
        // loop.
        if (i > 0) text += " ";
        text += describe(gradient.stops[i].color) + ":" + formatNumber(gradient.stops[i].location);
    }
    return text + " " + describe(gradient.start) + "->" + describe(gradient.end) + ")";
}

std::string describe(const Shape& shape) {
    std::string text = name(shape.kind);
    // The radius and corner style are written for rounded rectangles only; for other kinds these
    // fields are left out even when set.
    if (shape.kind == ShapeKind::roundedRectangle) {
        text += "(r=" + formatNumber(shape.cornerRadius);
        if (shape.cornerStyle == CornerStyle::continuous) text += ",continuous";
        text += ")";
    }
    return text;
}

// The weight is written even when it is regular, whereas the standard design is left out: a
// default font gives its size, a slash and "regular".
std::string describe(const Font& font) {
    std::string text = formatNumber(font.size) + "/" + name(font.weight);
    if (font.design != Design::standard) text += std::string("/") + name(font.design);
    return text;
}

// One edge of a popover's anchor.
const char* describe(Edges edge) {
    switch (edge) {
    case Edges::top:
        return "top";
    case Edges::leading:
        return "leading";
    case Edges::bottom:
        return "bottom";
    case Edges::trailing:
        return "trailing";
    // Edges is a bit set, so a value may combine several edges, such as horizontal, which is 2 | 8
    // = 10. An anchor has one edge, and combinations end here as "?".
    default:
        return "?";
    }
}

// Four equal insets shrink to one number, which also covers all zeros. Otherwise only the nonzero
// edges are listed, separated by commas: top 4 and trailing 2 give a "t" part and a "tr" part,
// with leading and bottom left out.
std::string describe(const EdgeInsets& insets) {
    if (insets.top == insets.leading && insets.top == insets.bottom && insets.top == insets.trailing) {
        return formatNumber(insets.top);
    }
    std::string text;
    auto edge = [&text](const char* label, double amount) {
        if (amount == 0) return;
        if (!text.empty()) text += ",";
        text += label + formatNumber(amount);
    };
    edge("t", insets.top);
    edge("l", insets.leading);
    edge("b", insets.bottom);
    edge("tr", insets.trailing);
    return text;
}

// Visitor for std::visit, which needs a call operator for each alternative of Modifier: adding a
// modifier without a matching overload here stops the build. Backgrounds and overlays give only
// their alignment, since dumpNode writes their content on separate lines.
struct ModifierText {
    std::string operator()(const Padding& m) const { return "padding(" + describe(m.insets) + ")"; }
    std::string operator()(const Frame& m) const {
        std::string text;
        auto part = [&text](const char* label, const std::optional<double>& value) {
            // Tests whether a limit was set, not its value, so a width of 0 is still written while
            // an unset one is skipped.
            if (!value) return;
            if (!text.empty()) text += " ";
            text += std::string(label) + "=" + formatNumber(*value);
        };
        part("w", m.width);
        part("h", m.height);
        part("minW", m.minWidth);
        part("maxW", m.maxWidth);
        part("minH", m.minHeight);
        part("maxH", m.maxHeight);
        if (m.alignment != Alignment::center) text += " align=" + describe(m.alignment);
        return "frame(" + text + ")";
    }
    std::string operator()(const BackgroundLayer& m) const {
        return m.alignment == Alignment::center ? "background" : "background(" + describe(m.alignment) + ")";
    }
    std::string operator()(const Overlay& m) const {
        return m.alignment == Alignment::center ? "overlay" : "overlay(" + describe(m.alignment) + ")";
    }
    std::string operator()(const Opacity& m) const { return "opacity(" + formatNumber(m.value) + ")"; }
    std::string operator()(const Clip& m) const { return "clip(" + describe(m.shape) + ")"; }
    std::string operator()(const Offset& m) const {
        return "offset(" + formatNumber(m.x) + "," + formatNumber(m.y) + ")";
    }
    std::string operator()(const Shadow& m) const {
        return "shadow(" + describe(m.color) + " r=" + formatNumber(m.radius) + " x=" + formatNumber(m.x) +
               " y=" + formatNumber(m.y) + ")";
    }
    std::string operator()(const Scale& m) const {
        // Equal factors shrink to one number; a scale of 2 by 3 writes both with a comma.
        std::string text = m.x == m.y ? formatNumber(m.x) : formatNumber(m.x) + "," + formatNumber(m.y);
        if (m.anchor != UnitPoint::center) text += " " + describe(m.anchor);
        return "scale(" + text + ")";
    }
};

// Gathers the parts of one node's line. Each part brings its own leading space, so the result can
// be appended straight after the kind, and a node with no parts adds nothing. take() moves the
// text out, so it is called last.
class Line {
public:
    void add(const std::string& part) { text_ += " " + part; }
    void add(const char* label, const std::string& value) { add(std::string(label) + "=" + value); }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// Writes the settings that belong to the node's kind first, then those shared by all kinds. The
// order is fixed in code, so equal settings give equal text.
void describeProps(const Node& node, Line& line) {
    const Props& p = node.props;
    switch (node.kind) {
    case NodeKind::vstack:
    case NodeKind::hstack:
    case NodeKind::zstack:
    case NodeKind::flow:
        if (p.spacing) line.add("spacing", formatNumber(*p.spacing));
        // Each stack reports only the alignment axis it uses: a vstack the horizontal, an hstack
        // the vertical, a zstack both. A flow reports none.
        if (node.kind == NodeKind::vstack && p.alignment.horizontal != HAlign::center) {
            line.add("align", name(p.alignment.horizontal));
        }
        if (node.kind == NodeKind::hstack && p.alignment.vertical != VAlign::center) {
            line.add("align", name(p.alignment.vertical));
        }
        if (node.kind == NodeKind::zstack && p.alignment != Alignment::center) {
            line.add("align", describe(p.alignment));
        }
        break;
    case NodeKind::spacer:
        if (p.minLength) line.add("min", formatNumber(*p.minLength));
        break;
    case NodeKind::scroll:
        if (p.scrollAxis == Axis::horizontal) line.add("horizontal");
        if (!p.showsIndicators) line.add("indicators=hidden");
        break;
    case NodeKind::image:
        line.add("symbol", p.symbol);
        break;
    case NodeKind::shape:
        line.add(describe(p.shape));
        if (p.fill) line.add("fill", describe(*p.fill));
        if (p.stroke) {
            line.add(p.stroke->inside ? "strokeBorder" : "stroke",
                     describe(p.stroke->paint) + "/" + formatNumber(p.stroke->lineWidth));
        }
        break;
    case NodeKind::toggle:
        // A binding without a getter is skipped rather than called, which leaves the state out
        // instead of showing it as false. The same holds for the disclosure, picker and text cases
        // below.
        if (p.isOn.get) line.add("on", p.isOn.get() ? "true" : "false");
        break;
    case NodeKind::disclosure:
        if (p.isExpanded.get) line.add("expanded", p.isExpanded.get() ? "true" : "false");
        break;
    case NodeKind::picker:
        if (p.selection.get) line.add("selection", quoted(p.selection.get()));
        break;
    case NodeKind::popover:
        // A popover with a single child counts as closed and needs a second to be presented, while
        // a sheet below is presented as soon as it has one.
        line.add("presented", node.children.size() > 1 ? "true" : "false");
        line.add("arrow", describe(p.popoverArrowEdge));
        break;
    case NodeKind::textField:
    case NodeKind::textEditor:
        if (p.value.get) line.add("value", quoted(p.value.get()));
        break;
    case NodeKind::webView:
        line.add("url", p.url);
        break;
    case NodeKind::sheet:
        line.add("presented", node.children.empty() ? "false" : "true");
        break;
    case NodeKind::component:
        if (node.slot) {
            line.add(readableTypeName(node.slot->type));
            if (!node.slot->key.empty()) line.add("key", quoted(node.slot->key));
        }
        break;
    default:
        break;
    }

    // From here on the settings are tested whatever the kind, so one set on a node that has no use
    // for it still shows.
    if (p.font) line.add("font", describe(*p.font));
    if (p.monospacedDigit) line.add("monospacedDigit");
    if (p.foreground) line.add("fg", describe(*p.foreground));
    if (p.tracking != 0) line.add("tracking", formatNumber(p.tracking));
    if (p.lineLimit) line.add("lines", std::to_string(*p.lineLimit));
    if (p.multilineAlignment == TextAlignment::center) line.add("textAlign=center");
    if (p.multilineAlignment == TextAlignment::trailing) line.add("textAlign=trailing");
    if (p.fixedWidth || p.fixedHeight) {
        // Gives fixed=h, fixed=v or fixed=hv; the outer test keeps the value from being empty.
        line.add("fixed", std::string(p.fixedWidth ? "h" : "") + (p.fixedHeight ? "v" : ""));
    }
    if (p.textSelectable) line.add("selectable");
    if (!p.roomFor.empty()) line.add("roomFor", quoted(p.roomFor));
    if (p.symbolRendering != SymbolRendering::monochrome) line.add("rendering", name(p.symbolRendering));
    if (p.tint) line.add("tint", describe(*p.tint));
    if (p.controlSize) line.add("size", name(*p.controlSize));
    if (p.labelsHidden) line.add("labelsHidden");
    // The four style settings share one label, so a node that sets both a toggle and a button
    // style shows two style= parts, in this order.
    if (p.toggleStyle != ToggleStyle::automatic) line.add("style", name(p.toggleStyle));
    if (p.buttonStyle != ButtonStyle::automatic) line.add("style", name(p.buttonStyle));
    if (p.menuStyle != MenuStyle::automatic) line.add("style", name(p.menuStyle));
    if (p.pickerStyle != PickerStyle::automatic) line.add("style", name(p.pickerStyle));
    if (p.keyboardShortcut != KeyboardShortcut::none) line.add("shortcut", name(p.keyboardShortcut));

    // An id is optional, so one set to empty text is still written, as id="". The tag, help and
    // label below treat empty text as not set.
    if (p.id) line.add("id", quoted(*p.id));
    if (!p.tag.empty()) line.add("tag", quoted(p.tag));
    if (!p.help.empty()) line.add("help", quoted(p.help));
    if (!p.accessibilityLabel.empty()) line.add("label", quoted(p.accessibilityLabel));
    if (p.disabled) line.add("disabled");
    // Only the presence of a handler is written; dumping doesn't call it.
    if (p.onHover) line.add("onHover");
    if (p.onTap) line.add("onTap");
    if (p.contentShape) line.add("contentShape", describe(*p.contentShape));
}

// Appends this node's line to out, then recurses with depth + 1, so nesting uses the call stack.
// The role is put before the kind and is empty except for the roots of background and overlay
// contents; their own children get none.
void dumpNode(const Node& node, int depth, const char* role, std::string& out) {
    // Two spaces a level: depth 3 indents by 6. The cast matches the unsigned count that append
    // takes.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += role;
    out += name(node.kind);
    Line line;
    if (!node.text.empty()) line.add(quoted(node.text));
    describeProps(node, line);
    if (!node.modifiers.empty()) {
        line.add("|");
        for (const Modifier& modifier : node.modifiers)
            line.add(std::visit(ModifierText{}, modifier));
    }
    out += line.take();
    out += '\n';
    for (const Node& child : node.children)
        dumpNode(child, depth + 1, "", out);
    // A second pass over the modifiers, so that layer contents come after the children, in
    // modifier order. A background therefore shows twice: after the "|" for its place among the
    // modifiers, and here for its subtree. The content is dereferenced unchecked, so it must point
    // to a node.
    for (const Modifier& modifier : node.modifiers) {
        if (const auto* background = std::get_if<BackgroundLayer>(&modifier)) {
            dumpNode(*background->content, depth + 1, "background: ", out);
        }
        if (const auto* overlay = std::get_if<Overlay>(&modifier)) {
            dumpNode(*overlay->content, depth + 1, "overlay: ", out);
        }
    }
}

} // namespace

// The root starts at depth 0 without a role, and every line ends in a line feed, the last
// included.
std::string dump(const Node& root) {
    std::string out;
    dumpNode(root, 0, "", out);
    return out;
}

} // namespace qc
