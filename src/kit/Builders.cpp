/*
 * Each builder starts from a node of one kind, fills in the children, text and props which that
 * kind uses, and returns it by value. No state is shared, so builders can nest in any order.
 * Children and strings are moved along, so a subtree made of temporaries reaches its parent
 * without a copy. Popover, Sheet and When decide during the call whether content goes in, so a
 * later change shows only once the surrounding body runs again.
 */
#include "kit/Builders.h"

namespace qc {

namespace {

// Props are left at their defaults, so whatever a builder does not set keeps the default of Node.
Node make(NodeKind kind, std::vector<Node> children = {}) {
    Node node;
    node.kind = kind;
    node.children = std::move(children);
    return node;
}

Node shapeNode(Shape shape) {
    Node node = make(NodeKind::shape);
    node.props.shape = shape;
    return node;
}

} // namespace

NodeList::NodeList(std::initializer_list<Element> elements) {
    nodes_.reserve(elements.size());
    // The loop variable is const, yet this is a real move because Element::node is mutable;
    // without that, std::move would quietly copy each subtree.
    for (const Element& element : elements)
        nodes_.push_back(std::move(element.node));
}

// Adds the gap to what the overload without spacing builds, so children and alignment are handled
// in one place.
Node VStack(double spacing, NodeList children, HAlign alignment) {
    Node node = VStack(std::move(children), alignment);
    node.props.spacing = spacing;
    return node;
}

Node VStack(NodeList children, HAlign alignment) {
    // take() can be called only on an rvalue, hence the std::move; it leaves the list without its
    // nodes.
    Node node = make(NodeKind::vstack, std::move(children).take());
    node.props.alignment.horizontal = alignment;
    return node;
}

Node HStack(double spacing, NodeList children, VAlign alignment) {
    Node node = HStack(std::move(children), alignment);
    node.props.spacing = spacing;
    return node;
}

Node HStack(NodeList children, VAlign alignment) {
    Node node = make(NodeKind::hstack, std::move(children).take());
    node.props.alignment.vertical = alignment;
    return node;
}

Node ZStack(NodeList children, Alignment alignment) {
    Node node = make(NodeKind::zstack, std::move(children).take());
    node.props.alignment = alignment;
    return node;
}

Node FlowLayout(double spacing, NodeList children) {
    Node node = make(NodeKind::flow, std::move(children).take());
    node.props.spacing = spacing;
    return node;
}

Node List(NodeList rows) {
    return make(NodeKind::list, std::move(rows).take());
}

Node ScrollView(Node content, Axis axis, bool showsIndicators) {
    Node node = make(NodeKind::scroll);
    // Pushed rather than handed to make() in braces: a vector's brace list lends its nodes as
    // const, which would copy the whole content.
    node.children.push_back(std::move(content));
    node.props.scrollAxis = axis;
    node.props.showsIndicators = showsIndicators;
    return node;
}

Node Spacer() {
    return make(NodeKind::spacer);
}

Node Spacer(double minLength) {
    Node node = make(NodeKind::spacer);
    node.props.minLength = minLength;
    return node;
}

Node Divider() {
    return make(NodeKind::divider);
}

Node Text(std::string text) {
    Node node = make(NodeKind::text);
    node.text = std::move(text);
    return node;
}

Node Image(std::string symbol) {
    Node node = make(NodeKind::image);
    node.props.symbol = std::move(symbol);
    return node;
}

Node Rectangle() {
    return shapeNode(Shape{ShapeKind::rectangle});
}
Node RoundedRectangle(double cornerRadius, CornerStyle style) {
    return shapeNode(Shape{ShapeKind::roundedRectangle, cornerRadius, style});
}
Node Circle() {
    return shapeNode(Shape{ShapeKind::circle});
}
Node Capsule() {
    return shapeNode(Shape{ShapeKind::capsule});
}
Node Ellipse() {
    return shapeNode(Shape{ShapeKind::ellipse});
}
Node ShapeView(Shape shape) {
    return shapeNode(shape);
}

Node Toggle(std::string title, Binding<bool> isOn) {
    Node node = make(NodeKind::toggle);
    node.text = std::move(title);
    node.props.isOn = std::move(isOn);
    return node;
}

Node Button(std::string title, std::function<void()> action) {
    Node node = make(NodeKind::button);
    node.text = std::move(title);
    node.props.action = std::move(action);
    return node;
}

// The label becomes the button's child and text stays unset, while a titled button has text and no
// children.
Node Button(Node label, std::function<void()> action) {
    Node node = make(NodeKind::button);
    node.children.push_back(std::move(label));
    node.props.action = std::move(action);
    return node;
}

Node Menu(std::string title, NodeList items) {
    Node node = make(NodeKind::menu, std::move(items).take());
    node.text = std::move(title);
    return node;
}

Node Popover(Node anchor, Binding<bool> isPresented, Edges arrowEdge, const std::function<Node()>& content) {
    std::vector<Node> children;
    children.push_back(std::move(anchor));
    // Must run before isPresented is moved below. The anchor is always child 0 and the content
    // child 1, so components in the anchor keep their place as the popover opens and closes. With
    // no getter or no content function, only the anchor is added.
    if (isPresented.get && isPresented.get() && content) children.push_back(content());
    Node node = make(NodeKind::popover, std::move(children));
    // A popover keeps its binding in isExpanded, where a sheet uses isPresented.
    node.props.isExpanded = std::move(isPresented);
    node.props.popoverArrowEdge = arrowEdge;
    return node;
}

Node Picker(std::string title, Binding<std::string> selection, NodeList options) {
    Node node = make(NodeKind::picker, std::move(options).take());
    node.text = std::move(title);
    node.props.selection = std::move(selection);
    return node;
}

Node TextField(std::string placeholder, Binding<std::string> value) {
    Node node = make(NodeKind::textField);
    // text holds the placeholder; what the user types goes through props.value.
    node.text = std::move(placeholder);
    node.props.value = std::move(value);
    return node;
}

Node TextEditor(Binding<std::string> value) {
    Node node = make(NodeKind::textEditor);
    node.props.value = std::move(value);
    return node;
}

// The content is kept as children even while isExpanded reads false, so components inside a
// collapsed group stay mounted.
Node DisclosureGroup(std::string title, Binding<bool> isExpanded, NodeList content) {
    Node node = make(NodeKind::disclosure, std::move(content).take());
    node.text = std::move(title);
    node.props.isExpanded = std::move(isExpanded);
    return node;
}

Node WebPage(std::string url) {
    Node node = make(NodeKind::webView);
    // Copied first, since the next line moves the string away.
    node.props.url = url;
    node.props.webRequest.url = std::move(url);
    return node;
}

Node WebPage(WebRequest request, WebViewDelegate delegate) {
    Node node = make(NodeKind::webView);
    // Read before request is moved from, so both props hold the same address.
    node.props.url = request.url;
    node.props.webRequest = std::move(request);
    node.props.webDelegate = std::move(delegate);
    return node;
}

Node ProgressView() {
    return make(NodeKind::progress);
}

Node Sheet(Binding<bool> isPresented, const std::function<Node()>& content) {
    Node node = make(NodeKind::sheet);
    // A sheet that is not presented has no children, so a component in its content is dropped at
    // the next evaluation.
    if (isPresented.get && isPresented.get() && content) node.children.push_back(content());
    node.props.isPresented = std::move(isPresented);
    return node;
}

Node Empty() {
    return make(NodeKind::empty);
}

// content runs only when shown, so it may rely on whatever shown has checked. An empty function
// with shown true throws std::bad_function_call.
Node When(bool shown, const std::function<Node()>& content) {
    return shown ? content() : Empty();
}

// Here the caller has already built content, even if it is then discarded.
Node When(bool shown, Node content) {
    return shown ? std::move(content) : Empty();
}

} // namespace qc
