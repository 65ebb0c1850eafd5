#pragma once

#include "kit/Component.h"
#include "kit/Node.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qc {

// What to look for in a tree.
class Query {
public:
    // The node's text: a text's contents, a control's title, a text field's placeholder.
    static Query text(std::string value);
    static Query textContaining(std::string part);
    static Query id(std::string value);
    // The node's own tool tip.
    static Query help(std::string value);
    // The accessible name: the accessibility label, or else a control's title.
    static Query label(std::string value);
    static Query symbol(std::string name);
    static Query kind(NodeKind kind);
    static Query where(std::function<bool(const Node&)> predicate);

    bool matches(const Node& node) const { return predicate_(node); }

private:
    explicit Query(std::function<bool(const Node&)> predicate) : predicate_(std::move(predicate)) {}
    std::function<bool(const Node&)> predicate_;
};

// Reads and works a tree as a user would, for tests and the scenario runner. Document order is a node,
// then its children, then its backgrounds and overlays. The inspector points into the tree it was made
// from: it is valid while that tree is (for a host's tree, until the next evaluation).
class Inspector {
public:
    explicit Inspector(const Node& root);

    const Node& root() const { return root_; }
    const Node* find(const Query& query) const;
    std::vector<const Node*> findAll(const Query& query) const;
    const Node* parent(const Node& node) const;
    // The first shown component of type T.
    template <class T> T* component() const {
        for (const Node* node : order_) {
            if (node->kind != NodeKind::component || !node->mounted) continue;
            if (auto* found = dynamic_cast<T*>(node->mounted)) return found;
        }
        return nullptr;
    }

    // The texts a user sees, in document order: texts, and the titles of buttons, menus and controls
    // whose titles are not hidden. Menu items and collapsed disclosure content are not shown.
    std::vector<std::string> texts() const;

    // A toggle's value (a disclosure's expansion, a popover's presentation); none for other kinds or an
    // unbound control.
    std::optional<bool> isOn(const Node& node) const;
    // Disabled by itself or by any ancestor.
    bool isDisabled(const Node& node) const;
    // The tool tip shown over the node: its own, or that of the nearest ancestor that has one.
    std::string help(const Node& node) const;
    std::string accessibleName(const Node& node) const;
    // The font and colour the node is drawn with, inherited from ancestors where it sets none.
    Font font(const Node& node) const;
    std::optional<Color> foreground(const Node& node) const;

    // Actions. Each returns whether it took effect; anything disabled refuses, and while a sheet is
    // presented so does everything outside it, as it is modal.
    // Clicks the node: the action of the node's button or tap handler, or of its nearest ancestor's.
    bool tap(const Node& node) const;
    // Flips a toggle (or a disclosure) through its binding.
    bool toggle(const Node& node) const;
    // Moves the pointer into (or out of) the node: every hover handler of it and its ancestors hears it,
    // innermost first.
    bool hover(const Node& node, bool inside) const;
    // Chooses the item titled item of a menu (searching submenus).
    bool choose(const Node& menu, std::string_view item) const;
    // Replaces a text field's or text editor's contents.
    bool type(const Node& field, std::string text) const;
    // Chooses the option of a picker tagged tag.
    bool select(const Node& picker, std::string tag) const;
    // Presses Return (defaultAction) or Escape (cancelAction): clicks the first button bound to that key
    // that input can reach. Escape with no such button dismisses a presented sheet.
    bool press(KeyboardShortcut key) const;
    // The presented sheet that takes the input (the last in document order); null when none is.
    const Node* presentedSheet() const;

    // The same, on the first node that query finds among those the action applies to (a title query
    // given to toggle() skips the row's text and takes the switch titled alike); false (or none) when
    // there is none.
    std::optional<bool> isOn(const Query& query) const;
    bool isDisabled(const Query& query) const;
    std::string help(const Query& query) const;
    bool tap(const Query& query) const;
    bool toggle(const Query& query) const;
    bool hover(const Query& query, bool inside) const;
    bool choose(const Query& menu, std::string_view item) const;
    bool type(const Query& field, std::string text) const;
    bool select(const Query& picker, std::string tag) const;

    // Closes a shown popover, as a click outside it or Escape does (isOn tells whether one shows).
    bool dismiss(const Node& popover) const;

private:
    void index(const Node& node, const Node* parent);
    const Node* findUsable(const Query& query, bool (*usable)(const Inspector&, const Node&)) const;
    // The node and its ancestors, innermost first.
    std::vector<const Node*> lineage(const Node& node) const;
    // Outside the presented sheet, if one is.
    bool behindSheet(const Node& node) const;
    // Disabled, or behind a sheet.
    bool refuses(const Node& node) const;

    const Node& root_;
    std::vector<const Node*> order_;
    std::unordered_map<const Node*, const Node*> parents_;
};

} // namespace qc
