/*
 * Flattens a node tree once, at construction, into a document-order list and a map from node to
 * parent, then answers lookups and simulated input from those two. Lookups scan the list, while
 * inherited settings and clicks climb the parent map from a node to the root. Actions on a node
 * first check that it accepts input, then call the callback or binding stored in its props. The
 * overloads taking a query pick the first match of a suitable kind and hand it to the overload
 * taking a node. A callback may replace the tree, so it is copied out before it runs and the nodes
 * are not touched afterwards.
 */
#include "kit/Inspector.h"

#include <algorithm>
#include <utility>

namespace qc {

namespace {

// An explicit label wins. Without one, only texts and controls are named by their text, so a stack
// or an image yields an empty string.
std::string accessibleNameOf(const Node& node) {
    if (!node.props.accessibilityLabel.empty()) return node.props.accessibilityLabel;
    if (node.kind == NodeKind::text || isControl(node.kind)) return node.text;
    return {};
}

// The first text of a subtree (a button's label), in document order.
const std::string* firstText(const Node& node) {
    if (node.kind == NodeKind::text) return &node.text;
    for (const Node& child : node.children) {
        if (const std::string* found = firstText(child)) return found;
    }
    return nullptr;
}

bool titled(const Node& node, std::string_view title) {
    if (node.text == title || accessibleNameOf(node) == title) return true;
    // The subtree is searched only when the node has no text of its own: a button holding an image
    // and the text "Copy" is titled "Copy", but one whose own text is "Edit" is not.
    const std::string* labelText = node.text.empty() ? firstText(node) : nullptr;
    return labelText && *labelText == title;
}

void collectTexts(const Node& node, std::vector<std::string>& out) {
    switch (node.kind) {
    case NodeKind::text:
        out.push_back(node.text);
        return;
    case NodeKind::menu:
        // A hidden title is left out here, yet accessibleNameOf still returns it, so a query by
        // label finds the control.
        if (!node.props.labelsHidden && !node.text.empty()) out.push_back(node.text);
        return; // the items show only once the menu is open
    case NodeKind::toggle:
    case NodeKind::button:
    case NodeKind::picker:
    case NodeKind::disclosure:
        if (!node.props.labelsHidden && !node.text.empty()) out.push_back(node.text);
        break;
    default:
        break;
    }
    // A disclosure whose isExpanded is not bound counts as collapsed.
    const bool collapsed =
        node.kind == NodeKind::disclosure && !(node.props.isExpanded.bound() && node.props.isExpanded.get());
    if (!collapsed) {
        for (const Node& child : node.children)
            collectTexts(child, out);
    }
    // Layers come after the children, the same order as in index(). They belong to the node
    // itself, so a collapsed disclosure still reports the texts in its own.
    for (const Modifier& modifier : node.modifiers) {
        if (const auto* background = std::get_if<BackgroundLayer>(&modifier))
            collectTexts(*background->content, out);
        if (const auto* overlay = std::get_if<Overlay>(&modifier)) collectTexts(*overlay->content, out);
    }
}

template <class Fn> void runCopy(const Fn& fn) {
    Fn copy = fn; // the callback may replace the tree that holds it
    copy();
}

} // namespace

Query Query::text(std::string value) {
    return Query([value = std::move(value)](const Node& node) {
        return node.kind != NodeKind::empty && node.text == value;
    });
}
Query Query::textContaining(std::string part) {
    // An empty part is found in any string, so it matches each node except those of the empty
    // kind.
    return Query([part = std::move(part)](const Node& node) {
        return node.kind != NodeKind::empty && node.text.find(part) != std::string::npos;
    });
}
Query Query::id(std::string value) {
    // props.id is optional, and an unset one equals no string, not even an empty one.
    return Query([value = std::move(value)](const Node& node) { return node.props.id == value; });
}
Query Query::help(std::string value) {
    return Query([value = std::move(value)](const Node& node) { return node.props.help == value; });
}
Query Query::label(std::string value) {
    return Query([value = std::move(value)](const Node& node) { return accessibleNameOf(node) == value; });
}
Query Query::symbol(std::string name) {
    return Query([name = std::move(name)](const Node& node) {
        return node.kind == NodeKind::image && node.props.symbol == name;
    });
}
Query Query::kind(NodeKind kind) {
    return Query([kind](const Node& node) { return node.kind == kind; });
}
Query Query::where(std::function<bool(const Node&)> predicate) {
    return Query(std::move(predicate));
}

Inspector::Inspector(const Node& root) : root_(root) {
    index(root, nullptr);
}

void Inspector::index(const Node& node, const Node* parent) {
    // The node is recorded before its descendants: a vstack with children A and B and an overlay O
    // is listed as vstack, A, B, O. The stored addresses point into the children vectors, so those
    // must not grow or shrink while the inspector is in use.
    order_.push_back(&node);
    parents_[&node] = parent;
    for (const Node& child : node.children)
        index(child, &node);
    // The content of a layer gets the decorated node as its parent, so it inherits that node's
    // disabled state, font and tap handler.
    for (const Modifier& modifier : node.modifiers) {
        if (const auto* background = std::get_if<BackgroundLayer>(&modifier))
            index(*background->content, &node);
        if (const auto* overlay = std::get_if<Overlay>(&modifier)) index(*overlay->content, &node);
    }
}

const Node* Inspector::find(const Query& query) const {
    for (const Node* node : order_) {
        if (query.matches(*node)) return node;
    }
    return nullptr;
}

std::vector<const Node*> Inspector::findAll(const Query& query) const {
    std::vector<const Node*> found;
    for (const Node* node : order_) {
        if (query.matches(*node)) found.push_back(node);
    }
    return found;
}

// Null stands both for the root, whose stored parent is null, and for a node that was never
// indexed.
const Node* Inspector::parent(const Node& node) const {
    auto found = parents_.find(&node);
    return found == parents_.end() ? nullptr : found->second;
}

std::vector<const Node*> Inspector::lineage(const Node& node) const {
    std::vector<const Node*> chain;
    for (const Node* at = &node; at; at = parent(*at))
        chain.push_back(at);
    return chain;
}

std::vector<std::string> Inspector::texts() const {
    std::vector<std::string> out;
    collectTexts(root_, out);
    return out;
}

std::optional<bool> Inspector::isOn(const Node& node) const {
    // Popovers can be read here, but toggle() does not accept them; dismiss() closes them.
    const Binding<bool>* binding = node.kind == NodeKind::toggle ? &node.props.isOn
                                   : node.kind == NodeKind::disclosure || node.kind == NodeKind::popover
                                       ? &node.props.isExpanded
                                       : nullptr;
    if (!binding || !binding->get) return std::nullopt;
    return binding->get();
}

// One disabled ancestor is enough: a node cannot enable itself again with disabled(false).
bool Inspector::isDisabled(const Node& node) const {
    for (const Node* at : lineage(node)) {
        if (at->props.disabled) return true;
    }
    return false;
}

std::string Inspector::help(const Node& node) const {
    for (const Node* at : lineage(node)) {
        // An empty tip does not stop the climb, unlike Query::help, which compares the node's own
        // tip only.
        if (!at->props.help.empty()) return at->props.help;
    }
    return {};
}

std::string Inspector::accessibleName(const Node& node) const {
    return accessibleNameOf(node);
}

Font Inspector::font(const Node& node) const {
    for (const Node* at : lineage(node)) {
        if (at->props.font) return *at->props.font;
    }
    return Font{};
}

std::optional<Color> Inspector::foreground(const Node& node) const {
    for (const Node* at : lineage(node)) {
        if (at->props.foreground) return at->props.foreground;
    }
    return std::nullopt;
}

bool Inspector::tap(const Node& node) const {
    for (const Node* at : lineage(node)) {
        // A button without an action is passed over like any other node, unless it has onTap. When
        // both are set, the action runs and onTap does not.
        const bool isButton = at->kind == NodeKind::button && at->props.action;
        if (!isButton && !at->props.onTap) continue;
        // The nearest handler settles the click: if it refuses, the click is not passed on to a
        // handler further out.
        if (refuses(*at)) return false;
        if (isButton) {
            runCopy(at->props.action);
        } else {
            runCopy(at->props.onTap);
        }
        return true;
    }
    return false;
}

bool Inspector::toggle(const Node& node) const {
    const Binding<bool>* binding = node.kind == NodeKind::toggle       ? &node.props.isOn
                                   : node.kind == NodeKind::disclosure ? &node.props.isExpanded
                                                                       : nullptr;
    if (!binding || !binding->bound() || refuses(node)) return false;
    // Copied for the reason given in runCopy: set may replace the tree that holds the binding.
    Binding<bool> copy = *binding;
    copy.set(!copy.get());
    return true;
}

bool Inspector::hover(const Node& node, bool inside) const {
    // All handlers are gathered before the first one runs, because a handler may replace the tree
    // and leave the remaining ancestors dangling.
    std::vector<std::function<void(bool)>> handlers;
    for (const Node* at : lineage(node)) {
        if (at->props.onHover) handlers.push_back(at->props.onHover);
    }
    for (auto& handler : handlers)
        handler(inside);
    return !handlers.empty();
}

bool Inspector::choose(const Node& menu, std::string_view item) const {
    if (menu.kind != NodeKind::menu || refuses(menu)) return false;
    // A std::function gives the lambda a name it can call itself by, to descend into submenus
    // depth first.
    std::function<const Node*(const Node&)> search = [&](const Node& within) -> const Node* {
        for (const Node& child : within.children) {
            // refuses(menu) covered the menu and its ancestors; this covers what lies below it.
            // Skipping a disabled submenu skips its items too.
            if (child.props.disabled) continue;
            if (child.kind == NodeKind::button && titled(child, item)) return &child;
            if (child.kind == NodeKind::menu) {
                if (const Node* found = search(child)) return found;
            }
        }
        return nullptr;
    };
    const Node* chosen = search(menu);
    // The first item with the title is final: if it has no action the choice fails, and later
    // items titled alike are not tried.
    if (!chosen || !chosen->props.action) return false;
    runCopy(chosen->props.action);
    return true;
}

bool Inspector::type(const Node& field, std::string text) const {
    const bool editable = field.kind == NodeKind::textField || field.kind == NodeKind::textEditor;
    if (!editable || !field.props.value.set || refuses(field)) return false;
    auto set = field.props.value.set;
    set(std::move(text));
    return true;
}

bool Inspector::select(const Node& picker, std::string tag) const {
    if (picker.kind != NodeKind::picker || !picker.props.selection.set || refuses(picker)) return false;
    for (const Node& option : picker.children) {
        // Only a tag carried by an enabled direct child is accepted, so an unknown tag leaves the
        // selection as it was.
        if (option.props.tag == tag && !option.props.disabled) {
            auto set = picker.props.selection.set;
            set(std::move(tag));
            // Return at once, since set may have replaced the tree this loop is walking.
            return true;
        }
    }
    return false;
}

const Node* Inspector::presentedSheet() const {
    const Node* found = nullptr;
    for (const Node* node : order_) {
        // A sheet has children only while presented. Later ones overwrite earlier ones, so with
        // sheet B inside sheet A, B is found and the rest of A lies behind it.
        if (node->kind == NodeKind::sheet && !node->children.empty()) found = node;
    }
    return found;
}

bool Inspector::behindSheet(const Node& node) const {
    const Node* sheet = presentedSheet();
    if (!sheet) return false;
    const std::vector<const Node*> chain = lineage(node);
    // The chain starts at the node itself, so the sheet is not behind itself, whereas its
    // ancestors are.
    return std::find(chain.begin(), chain.end(), sheet) == chain.end();
}

bool Inspector::refuses(const Node& node) const {
    return isDisabled(node) || behindSheet(node);
}

bool Inspector::press(KeyboardShortcut key) const {
    // none is the default shortcut of a button, so without this check it would click the first
    // button that has no shortcut.
    if (key == KeyboardShortcut::none) return false;
    const Node* sheet = presentedSheet();
    for (const Node* node : order_) {
        if (node->kind != NodeKind::button || node->props.keyboardShortcut != key || !node->props.action)
            continue;
        if (behindSheet(*node)) continue;
        // The first button within reach decides, even when disabled: tap then returns false, and
        // Escape does not go on to dismiss the sheet.
        return tap(*node);
    }
    if (key == KeyboardShortcut::cancelAction && sheet && sheet->props.isPresented.set) {
        auto dismiss = sheet->props.isPresented.set;
        dismiss(false);
        return true;
    }
    return false;
}

// usable judges whether the action applies, not whether input is accepted: a disabled match is
// still returned, and the action then refuses instead of moving on to a later match.
const Node* Inspector::findUsable(const Query& query, bool (*usable)(const Inspector&, const Node&)) const {
    for (const Node* node : order_) {
        if (query.matches(*node) && usable(*this, *node)) return node;
    }
    return nullptr;
}

namespace {
bool anyNode(const Inspector&, const Node&) {
    return true;
}
bool switchable(const Inspector&, const Node& node) {
    return node.kind == NodeKind::toggle || node.kind == NodeKind::disclosure;
}
// Must accept the same handlers as tap(), or the query overload would pass over nodes that tap()
// can click.
bool tappable(const Inspector& inspector, const Node& node) {
    for (const Node* at = &node; at; at = inspector.parent(*at)) {
        if ((at->kind == NodeKind::button && at->props.action) || at->props.onTap) return true;
    }
    return false;
}
bool hoverable(const Inspector& inspector, const Node& node) {
    for (const Node* at = &node; at; at = inspector.parent(*at)) {
        if (at->props.onHover) return true;
    }
    return false;
}
bool isMenu(const Inspector&, const Node& node) {
    return node.kind == NodeKind::menu;
}
bool editable(const Inspector&, const Node& node) {
    return node.kind == NodeKind::textField || node.kind == NodeKind::textEditor;
}
bool isPicker(const Inspector&, const Node& node) {
    return node.kind == NodeKind::picker;
}
} // namespace

std::optional<bool> Inspector::isOn(const Query& query) const {
    const Node* node = findUsable(query, switchable);
    return node ? isOn(*node) : std::nullopt;
}
// False also when nothing matches, so a caller who needs to tell the two apart should call find()
// first.
bool Inspector::isDisabled(const Query& query) const {
    const Node* node = findUsable(query, anyNode);
    return node && isDisabled(*node);
}
std::string Inspector::help(const Query& query) const {
    const Node* node = findUsable(query, anyNode);
    return node ? help(*node) : std::string{};
}
bool Inspector::tap(const Query& query) const {
    const Node* node = findUsable(query, tappable);
    return node && tap(*node);
}
bool Inspector::toggle(const Query& query) const {
    const Node* node = findUsable(query, switchable);
    return node && toggle(*node);
}
bool Inspector::hover(const Query& query, bool inside) const {
    const Node* node = findUsable(query, hoverable);
    return node && hover(*node, inside);
}
bool Inspector::choose(const Query& menu, std::string_view item) const {
    const Node* node = findUsable(menu, isMenu);
    return node && choose(*node, item);
}
bool Inspector::type(const Query& field, std::string text) const {
    const Node* node = findUsable(field, editable);
    return node && type(*node, std::move(text));
}
bool Inspector::select(const Query& picker, std::string tag) const {
    const Node* node = findUsable(picker, isPicker);
    return node && select(*node, std::move(tag));
}

bool Inspector::dismiss(const Node& popover) const {
    // children[0] is the anchor and children[1] the content, so fewer than two children means that
    // nothing is showing.
    if (popover.kind != NodeKind::popover || popover.children.size() < 2 || !popover.props.isExpanded.set)
        return false;
    auto set = popover.props.isExpanded.set;
    set(false);
    return true;
}

} // namespace qc
