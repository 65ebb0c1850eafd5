#pragma once

#include "kit/Animation.h"
#include "kit/Binding.h"
#include "kit/Color.h"
#include "kit/ControlStyles.h"
#include "kit/Font.h"
#include "kit/Geometry.h"
#include "kit/Modifiers.h"
#include "kit/Paint.h"
#include "kit/Shape.h"
#include "platform/WebView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc {

class Component;
struct ComponentSlot;

enum class NodeKind {
    empty,      // holds a place in its parent and shows nothing (an absent conditional view)
    vstack,     // children top to bottom
    hstack,     // children leading to trailing
    zstack,     // children layered, later ones on top
    flow,       // children in rows that wrap at the available width
    list,       // rows, usually each with an id
    scroll,     // children[0] scrolls along props.scrollAxis
    spacer,     // flexible space along its stack's axis
    divider,    // a thin line across its stack's axis
    text,       // text
    image,      // props.symbol, a system symbol drawn like a glyph of the current font
    shape,      // props.shape, filled and/or stroked, taking all the room it is offered
    toggle,     // text is the title, props.isOn the value
    button,     // text is the title, or children[0] the label; props.action runs on click
    menu,       // text is the title; children are its items (buttons, dividers)
    popover,    // children[0] the anchor, drawn in place; children[1] the content while props.isExpanded,
                // shown in a transient window beside the anchor (props.popoverArrowEdge)
    picker,     // text is the title, props.selection the chosen tag; children are the options
    textField,  // text is the placeholder, props.value the contents
    textEditor, // props.value is the contents
    disclosure, // text is the title, props.isExpanded whether children show
    webView,    // props.url; props.webRequest is loaded when the view is made, props.webDelegate decides
                // and hears (replaced at every evaluation, never reloading)
    progress,   // an activity indicator that spins while shown; sized by the control size
    sheet,      // a modal view over its window while props.isPresented; children[0] is its content
                // then, and it has none otherwise. It takes no room where it stands.
    component,  // an embedded component (slot); after evaluation, children[0] is its body
};

// The node's own settings. Each field says which kinds read it; the rest ignore it. "Inherited" fields
// apply to the node and to every descendant that does not set its own, as an environment would.
struct Props {
    // Any kind.
    std::optional<std::string> id;  // explicit identity among siblings, kept across evaluations
    std::string help;               // tool tip; empty for none
    std::string accessibilityLabel; // empty: a control's title serves
    bool disabled = false;          // inherited: the node and everything in it refuse input
    std::function<void(bool inside)> onHover;
    std::function<void()> onTap;
    std::optional<Shape> contentShape; // the hit area, when it is not just what is drawn
    std::string tag;                   // a picker option's value
    // Inherited: when animationValue differs from what it was at the evaluation before, the changes of
    // what this node and the nodes in it draw (colours, fills, strokes, opacity, scale, offset) move
    // from the old value to the new over the animation instead of at once; an animation that repeats
    // forever keeps going until the next such change. Hosts that do not draw show the new value at once.
    std::optional<Animation> animation;
    std::int64_t animationValue = 0;

    // Stacks, flow layouts, spacers and scroll areas.
    std::optional<double> spacing;   // between children; none: the platform's default spacing
    Alignment alignment;             // vstack reads .horizontal, hstack .vertical, zstack both
    std::optional<double> minLength; // spacer; none: the platform's default spacing
    Axis scrollAxis = Axis::vertical;
    bool showsIndicators = true;

    // Text, symbols and control titles.
    std::optional<Font> font;        // inherited
    bool monospacedDigit = false;    // inherited: digits of equal width
    std::optional<Color> foreground; // inherited
    double tracking = 0;             // extra space between letters
    std::optional<int> lineLimit;    // none: as many lines as needed
    TextAlignment multilineAlignment = TextAlignment::leading;
    bool fixedWidth = false;     // keeps its ideal width rather than the one offered (no wrapping)
    bool fixedHeight = false;    // keeps its ideal height (wraps onto every line it needs)
    bool textSelectable = false; // text: the user may select it and copy it
    // Text: it takes at least the room this text would take in its place, with its font and rules; the
    // text is measured only, never drawn nor read as the node's text. Empty for none.
    std::string roomFor;

    // Images and shapes.
    std::string symbol;
    SymbolRendering symbolRendering = SymbolRendering::monochrome;
    Shape shape;
    std::optional<Paint> fill;
    std::optional<Stroke> stroke;

    // Controls.
    std::optional<Color> tint;
    std::optional<ControlSize> controlSize; // inherited
    bool labelsHidden = false;              // the title is not drawn but still names the control
    ToggleStyle toggleStyle = ToggleStyle::automatic;
    ButtonStyle buttonStyle = ButtonStyle::automatic;
    KeyboardShortcut keyboardShortcut = KeyboardShortcut::none;
    MenuStyle menuStyle = MenuStyle::automatic;
    PickerStyle pickerStyle = PickerStyle::automatic;
    // Popover: the anchor's edge the content points from, lying beyond it. props.isExpanded says whether
    // the content shows, and is written false when the user closes it.
    Edges popoverArrowEdge = Edges::top;
    Binding<bool> isOn;             // toggle
    std::function<void()> action;   // button
    Binding<std::string> selection; // picker: the tag of the chosen option
    Binding<std::string> value;     // text field, text editor
    std::function<void()> onSubmit; // text field: Return pressed
    Binding<bool> isExpanded;       // disclosure
    std::string url;                // web view
    WebRequest webRequest;          // web view: the page loaded when it is made
    WebViewDelegate webDelegate;    // web view
    Binding<bool> isPresented;      // sheet: written false when the user dismisses it
};

// One element of a view tree: plain data that a host renders and a test reads. Builders (Builders.h)
// make nodes; the chained modifiers below adjust them and return the node itself.
struct Node {
    NodeKind kind = NodeKind::empty;
    std::string text;
    Props props;
    std::vector<Node> children;
    std::vector<Modifier> modifiers; // in the order applied, innermost first

    // Component nodes: what to embed, and once a host evaluated the tree, the live instance.
    std::shared_ptr<const ComponentSlot> slot;
    Component* mounted = nullptr;

    // Made, copied, moved and destroyed out of line: a node's members (Props above all) make these
    // large, and inline they were compiled again in every file that builds a view.
    Node();
    Node(const Node& other);
    Node(Node&& other) noexcept;
    Node& operator=(const Node& other);
    Node& operator=(Node&& other) noexcept;
    ~Node();

    // Each modifier adjusts the node and returns it: an lvalue for a node that has a name, an rvalue for
    // a temporary, so that a chain on a builder's result moves the node on into its parent instead of
    // copying it (a node holds its whole subtree).

    // Any kind.
    Node& id(std::string value) &;
    Node&& id(std::string value) && { return std::move(id(std::move(value))); }
    Node& help(std::string tip) &;
    Node&& help(std::string tip) && { return std::move(help(std::move(tip))); }
    Node& accessibilityLabel(std::string label) &;
    Node&& accessibilityLabel(std::string label) && {
        return std::move(accessibilityLabel(std::move(label)));
    }
    Node& disabled(bool isDisabled = true) &;
    Node&& disabled(bool isDisabled = true) && { return std::move(disabled(isDisabled)); }
    Node& onHover(std::function<void(bool inside)> fn) &;
    Node&& onHover(std::function<void(bool inside)> fn) && { return std::move(onHover(std::move(fn))); }
    Node& onTap(std::function<void()> fn) &;
    Node&& onTap(std::function<void()> fn) && { return std::move(onTap(std::move(fn))); }
    Node& contentShape(Shape shape) &;
    Node&& contentShape(Shape shape) && { return std::move(contentShape(shape)); }
    Node& tag(std::string value) &;
    Node&& tag(std::string value) && { return std::move(tag(std::move(value))); }
    // Animates what changes with value (a Boolean or a number the view derives from its state).
    Node& animation(Animation animation, std::int64_t value) &;
    Node&& animation(Animation animation, std::int64_t value) && {
        return std::move(this->animation(animation, value));
    }

    // Text style.
    Node& font(double size, Weight weight = Weight::regular, Design design = Design::standard) &;
    Node&& font(double size, Weight weight = Weight::regular, Design design = Design::standard) && {
        return std::move(font(size, weight, design));
    }
    Node& font(Font value) &;
    Node&& font(Font value) && { return std::move(font(value)); }
    Node& monospacedDigit() &;
    Node&& monospacedDigit() && { return std::move(monospacedDigit()); }
    Node& foreground(Color color) &;
    Node&& foreground(Color color) && { return std::move(foreground(color)); }
    Node& tracking(double points) &;
    Node&& tracking(double points) && { return std::move(tracking(points)); }
    Node& lineLimit(int lines) &;
    Node&& lineLimit(int lines) && { return std::move(lineLimit(lines)); }
    Node& multilineTextAlignment(TextAlignment alignment) &;
    Node&& multilineTextAlignment(TextAlignment alignment) && {
        return std::move(multilineTextAlignment(alignment));
    }
    Node& fixedSize(bool horizontal, bool vertical) &;
    Node&& fixedSize(bool horizontal, bool vertical) && { return std::move(fixedSize(horizontal, vertical)); }
    Node& fixedSize() & { return fixedSize(true, true); }
    Node&& fixedSize() && { return std::move(fixedSize(true, true)); }
    Node& textSelection(bool selectable = true) &;
    Node&& textSelection(bool selectable = true) && { return std::move(textSelection(selectable)); }
    // Keeps the room of another text (its longest form), so that the views around it stay in place.
    Node& roomFor(std::string measured) &;
    Node&& roomFor(std::string measured) && { return std::move(roomFor(std::move(measured))); }

    // Images and shapes.
    Node& symbolRendering(SymbolRendering rendering) &;
    Node&& symbolRendering(SymbolRendering rendering) && { return std::move(symbolRendering(rendering)); }
    Node& fill(Paint paint) &;
    Node&& fill(Paint paint) && { return std::move(fill(std::move(paint))); }
    Node& stroke(Paint paint, double lineWidth = 1) &;
    Node&& stroke(Paint paint, double lineWidth = 1) && {
        return std::move(stroke(std::move(paint), lineWidth));
    }
    Node& strokeBorder(Paint paint, double lineWidth = 1) &;
    Node&& strokeBorder(Paint paint, double lineWidth = 1) && {
        return std::move(strokeBorder(std::move(paint), lineWidth));
    }

    // Controls.
    Node& tint(Color color) &;
    Node&& tint(Color color) && { return std::move(tint(color)); }
    Node& labelsHidden() &;
    Node&& labelsHidden() && { return std::move(labelsHidden()); }
    Node& controlSize(ControlSize size) &;
    Node&& controlSize(ControlSize size) && { return std::move(controlSize(size)); }
    Node& toggleStyle(ToggleStyle style) &;
    Node&& toggleStyle(ToggleStyle style) && { return std::move(toggleStyle(style)); }
    Node& buttonStyle(ButtonStyle style) &;
    Node&& buttonStyle(ButtonStyle style) && { return std::move(buttonStyle(style)); }
    Node& keyboardShortcut(KeyboardShortcut shortcut) &;
    Node&& keyboardShortcut(KeyboardShortcut shortcut) && { return std::move(keyboardShortcut(shortcut)); }
    Node& menuStyle(MenuStyle style) &;
    Node&& menuStyle(MenuStyle style) && { return std::move(menuStyle(style)); }
    Node& pickerStyle(PickerStyle style) &;
    Node&& pickerStyle(PickerStyle style) && { return std::move(pickerStyle(style)); }
    Node& onSubmit(std::function<void()> fn) &;
    Node&& onSubmit(std::function<void()> fn) && { return std::move(onSubmit(std::move(fn))); }

    // Ordered modifiers (Modifiers.h).
    Node& padding(double all) &;
    Node&& padding(double all) && { return std::move(padding(all)); }
    Node& padding(Edges edges, double amount) &;
    Node&& padding(Edges edges, double amount) && { return std::move(padding(edges, amount)); }
    Node& padding(EdgeInsets insets) &;
    Node&& padding(EdgeInsets insets) && { return std::move(padding(insets)); }
    Node& frame(Frame value) &;
    Node&& frame(Frame value) && { return std::move(frame(std::move(value))); }
    Node& frame(double width, double height, Alignment alignment = Alignment::center) &;
    Node&& frame(double width, double height, Alignment alignment = Alignment::center) && {
        return std::move(frame(width, height, alignment));
    }
    Node& background(Node content, Alignment alignment = Alignment::center) &;
    Node&& background(Node content, Alignment alignment = Alignment::center) && {
        return std::move(background(std::move(content), alignment));
    }
    Node& background(Paint paint) &; // a rectangle filled with paint
    Node&& background(Paint paint) && { return std::move(background(std::move(paint))); }
    Node& overlay(Node content, Alignment alignment = Alignment::center) &;
    Node&& overlay(Node content, Alignment alignment = Alignment::center) && {
        return std::move(overlay(std::move(content), alignment));
    }
    Node& opacity(double value) &;
    Node&& opacity(double value) && { return std::move(opacity(value)); }
    Node& clipShape(Shape shape) &;
    Node&& clipShape(Shape shape) && { return std::move(clipShape(shape)); }
    Node& cornerRadius(double radius) &; // clips to a rounded rectangle with circular corners
    Node&& cornerRadius(double radius) && { return std::move(cornerRadius(radius)); }
    Node& offset(double x, double y) &;
    Node&& offset(double x, double y) && { return std::move(offset(x, y)); }
    Node& shadow(Color color, double radius, double x = 0, double y = 0) &;
    Node&& shadow(Color color, double radius, double x = 0, double y = 0) && {
        return std::move(shadow(color, radius, x, y));
    }
    Node& scaleEffect(double factor, UnitPoint anchor = UnitPoint::center) &;
    Node&& scaleEffect(double factor, UnitPoint anchor = UnitPoint::center) && {
        return std::move(scaleEffect(factor, anchor));
    }

    // The first modifier of type M, or null.
    template <class M> const M* modifier() const {
        for (const auto& m : modifiers) {
            if (const auto* found = std::get_if<M>(&m)) return found;
        }
        return nullptr;
    }
    // Every modifier of type M, in order.
    template <class M> std::vector<const M*> modifiersOf() const {
        std::vector<const M*> found;
        for (const auto& m : modifiers) {
            if (const auto* one = std::get_if<M>(&m)) found.push_back(one);
        }
        return found;
    }
};

const char* name(NodeKind kind);
// A kind the user works directly: toggles, buttons, menus, pickers, text fields and editors, disclosures.
bool isControl(NodeKind kind);

} // namespace qc
