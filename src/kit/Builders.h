#pragma once

#include "kit/Node.h"

#include <concepts>
#include <functional>
#include <initializer_list>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

namespace qc {

// Builders: one per kind of node, named as view code names the view. Modifiers chain on the result:
//   VStack(8, {Text("PRESENT MODE").font(10, Weight::semibold).tracking(0.6).foreground(Color::secondary),
//              content}, HAlign::leading)

// The children a builder takes: a brace list of nodes or a vector of them. A std::initializer_list lends
// its elements only as const, which would copy every node with its whole subtree into the parent; the
// elements of this one give their nodes up, so a brace list of temporaries (and of named nodes passed
// with std::move) moves them in.
class NodeList {
public:
    struct Element {
        Element(Node value) : node(std::move(value)) {}
        mutable Node node; // moved out when the list is taken
    };

    NodeList() = default;
    NodeList(std::initializer_list<Element> elements);
    NodeList(std::vector<Node> nodes) : nodes_(std::move(nodes)) {}

    std::vector<Node> take() && { return std::move(nodes_); }

private:
    std::vector<Node> nodes_;
};

// Stacks. Without a spacing, the platform's default spacing applies.
Node VStack(double spacing, NodeList children, HAlign alignment = HAlign::center);
Node VStack(NodeList children, HAlign alignment = HAlign::center);
Node HStack(double spacing, NodeList children, VAlign alignment = VAlign::center);
Node HStack(NodeList children, VAlign alignment = VAlign::center);
Node ZStack(NodeList children, Alignment alignment = Alignment::center);
// Rows that wrap at the available width; spacing is the gap between neighbours and between rows.
Node FlowLayout(double spacing, NodeList children);
Node List(NodeList rows);
Node ScrollView(Node content, Axis axis = Axis::vertical, bool showsIndicators = true);

Node Spacer();
Node Spacer(double minLength);
Node Divider();

Node Text(std::string text);
// A system symbol by name ("shield.lefthalf.filled"), sized by the font like a glyph.
Node Image(std::string symbol);

Node Rectangle();
Node RoundedRectangle(double cornerRadius, CornerStyle style = CornerStyle::circular);
Node Circle();
Node Capsule();
Node Ellipse();
// A shape node of any outline.
Node ShapeView(Shape shape);

Node Toggle(std::string title, Binding<bool> isOn);
Node Button(std::string title, std::function<void()> action);
Node Button(Node label, std::function<void()> action);
// A pull-down menu; items are buttons (and dividers between groups).
Node Menu(std::string title, NodeList items);
// A popover anchored to a view: anchor is drawn in place; while isPresented reads true, content() is
// shown in a small transient window on the anchor's arrowEdge side (built afresh at each evaluation, so
// a component in it lives while it shows). A click outside it, or Escape, writes false.
Node Popover(Node anchor, Binding<bool> isPresented, Edges arrowEdge, const std::function<Node()>& content);
// Options are nodes tagged with .tag(value); the selection holds the chosen tag.
Node Picker(std::string title, Binding<std::string> selection, NodeList options);
Node TextField(std::string placeholder, Binding<std::string> value);
Node TextEditor(Binding<std::string> value);
Node DisclosureGroup(std::string title, Binding<bool> isExpanded, NodeList content);
Node WebPage(std::string url);
// A web view that loads request once, when it is made, and puts every navigation to delegate.
Node WebPage(WebRequest request, WebViewDelegate delegate);
// An indeterminate activity indicator (a spinner); .controlSize(ControlSize::small) for one beside text.
Node ProgressView();
// A modal sheet: while isPresented reads true, content() is shown over the window of the view that
// holds this node (built afresh at each evaluation, so a component in it is made when the sheet is
// presented and dropped when it is dismissed). Dismissing it (Escape, closing it) writes false; a view
// inside that closes it writes the same binding. Put it anywhere in the presenting view: it takes no
// room there.
Node Sheet(Binding<bool> isPresented, const std::function<Node()>& content);

// A node that shows nothing but keeps its place among its siblings, so that the siblings after it keep
// their positions, and with them their components, whether or not it is shown.
Node Empty();
// content when shown, else Empty(): `When(hasSummary, [&] { return SummaryCard(...); })`.
Node When(bool shown, const std::function<Node()>& content);
Node When(bool shown, Node content);

// One node per item, each with the item's id as its explicit identity (numbers are written in decimal),
// so that a row's component follows its id when rows are added, removed or reordered:
//   VStack(6, ForEach(apps, [](const App& a) { return a.bundleID; },
//                     [](const App& a) { return Embed<AppRow>("row", a); }))
template <class Range, class IdOf, class MakeRow>
std::vector<Node> ForEach(const Range& items, IdOf idOf, MakeRow makeRow) {
    std::vector<Node> rows;
    // A node is large: growing the vector would move every row made so far again.
    if constexpr (std::ranges::sized_range<const Range>) rows.reserve(std::ranges::size(items));
    for (const auto& item : items) {
        Node& row = rows.emplace_back(makeRow(item));
        auto itemId = idOf(item);
        if constexpr (std::integral<decltype(itemId)>) {
            row.props.id = std::to_string(itemId);
        } else {
            row.props.id = std::string(std::move(itemId));
        }
    }
    return rows;
}

} // namespace qc
