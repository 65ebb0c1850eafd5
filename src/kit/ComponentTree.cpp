#include "kit/ComponentTree.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <utility>

namespace qc {

struct ComponentTree::Mount {
    Component* component = nullptr;
    std::unique_ptr<Component> owned; // embedded components; the root belongs to whoever shows it
    std::map<std::string, std::unique_ptr<Mount>> children; // by identity within this component's body
    bool appeared = false;
    bool evaluatedUnseen = false; // evaluated since its last onEvaluated
};

struct ComponentTree::Evaluation {
    std::vector<Mount*> order;                    // parents before children
    std::vector<std::unique_ptr<Mount>> departed; // components no longer found in the tree
};

// One component's body being walked: the component and what it embeds this time.
struct ComponentTree::BodyScope {
    Mount& owner;
    std::map<std::string, std::unique_ptr<Mount>> mounted;
};

namespace {

template <class MountT> void collectPostOrder(MountT& mount, std::vector<MountT*>& out) {
    for (auto& [key, child] : mount.children)
        collectPostOrder(*child, out);
    out.push_back(&mount);
}

template <class MountT> std::size_t countMounts(const MountT& mount) {
    std::size_t count = 1;
    for (const auto& [key, child] : mount.children)
        count += countMounts(*child);
    return count;
}

// A child is known by its explicit id, or else by its kind and position: a component stays put while
// its siblings keep their positions, and starts afresh when its container changes kind.
std::string childSegment(const Node& child, std::size_t index) {
    return child.props.id ? '#' + *child.props.id : name(child.kind) + std::to_string(index);
}

} // namespace

ComponentTree::ComponentTree(std::function<void()> onInvalidate,
                             std::function<void(const std::string&)> onDiagnostic)
    : onInvalidate_(std::move(onInvalidate)), onDiagnostic_(std::move(onDiagnostic)) {}

ComponentTree::~ComponentTree() {
    if (!root_) return;
    std::vector<Mount*> all;
    collectPostOrder(*root_, all);
    for (Mount* mount : all)
        detach(*mount->component);
}

void ComponentTree::setRoot(Component* root) {
    if (root_ && root_->component == root) return;
    if (root_) {
        std::vector<std::unique_ptr<Mount>> old;
        old.push_back(std::move(root_));
        tree_ = Node{};
        order_.clear();
        dismiss(std::move(old));
    }
    if (!root) return;
    root_ = std::make_unique<Mount>();
    root_->component = root;
    root->host_ = this;
}

Component* ComponentTree::root() const {
    return root_ ? root_->component : nullptr;
}

std::size_t ComponentTree::componentCount() const {
    return root_ ? countMounts(*root_) : 0;
}

const Node& ComponentTree::evaluate() {
    if (inPass_) {
        // Asked for by a body or a hook: the evaluation under way may have read the state before it
        // changed, so another follows it.
        requestedInPass_ = true;
        return tree_;
    }
    if (!root_) {
        tree_ = Node{};
        order_.clear();
        return tree_;
    }
    beginPass();
    Evaluation evaluation;
    expanding_ = true;
    Node next = expand(*root_, evaluation);
    expanding_ = false;
    // The new tree goes in before any hook runs, and before departed components are destroyed: the old
    // tree's callbacks may point at them.
    tree_ = std::move(next);
    order_ = std::move(evaluation.order);
    dismiss(std::move(evaluation.departed));
    if (visible_) runHooks();
    endPass(true);
    return tree_;
}

Node ComponentTree::expand(Mount& mount, Evaluation& evaluation) {
    evaluation.order.push_back(&mount);
    mount.evaluatedUnseen = true;
    mount.component->bodyPass_ = pass_;
    Node body = mount.component->body();
    BodyScope scope{mount, {}};
    visit(body, childSegment(body, 0), scope, evaluation);
    for (auto& [key, left] : mount.children)
        evaluation.departed.push_back(std::move(left));
    mount.children = std::move(scope.mounted);
    return body;
}

void ComponentTree::visit(Node& node, const std::string& path, BodyScope& scope, Evaluation& evaluation) {
    if (node.kind == NodeKind::component) {
        mountComponent(node, path, scope, evaluation);
        return;
    }
    reportWrites(node.props, scope.owner.component->self_);
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        visit(node.children[i], path + '/' + childSegment(node.children[i], i), scope, evaluation);
    }
    for (std::size_t i = 0; i < node.modifiers.size(); ++i) {
        Node* layer = nullptr;
        if (auto* background = std::get_if<BackgroundLayer>(&node.modifiers[i]))
            layer = &*background->content;
        if (auto* overlay = std::get_if<Overlay>(&node.modifiers[i])) layer = &*overlay->content;
        if (layer) visit(*layer, path + "/@" + std::to_string(i), scope, evaluation);
    }
}

void ComponentTree::mountComponent(Node& node, const std::string& path, BodyScope& scope,
                                   Evaluation& evaluation) {
    if (!node.slot) return;
    const ComponentSlot& slot = *node.slot;
    std::string key = path + '|' + slot.key + '|' + slot.type.name();
    // Siblings of one identity (two rows with the same id) each keep a component of their own, told
    // apart by their order.
    if (scope.mounted.contains(key)) {
        int copy = 2;
        while (scope.mounted.contains(key + '~' + std::to_string(copy)))
            ++copy;
        key += '~' + std::to_string(copy);
    }

    std::unique_ptr<Mount> mount;
    if (auto found = scope.owner.children.find(key); found != scope.owner.children.end()) {
        mount = std::move(found->second);
        scope.owner.children.erase(found);
        if (slot.update) slot.update(*mount->component);
    } else {
        std::unique_ptr<Component> made = slot.make ? slot.make() : nullptr;
        if (!made) return;
        mount = std::make_unique<Mount>();
        mount->component = made.get();
        mount->owned = std::move(made);
        mount->component->host_ = this;
    }
    node.mounted = mount->component;
    node.children.clear();
    node.children.push_back(expand(*mount, evaluation));
    scope.mounted[key] = std::move(mount);
}

void ComponentTree::dismiss(std::vector<std::unique_ptr<Mount>> mounts) {
    std::vector<Mount*> leaving;
    for (auto& mount : mounts)
        collectPostOrder(*mount, leaving);
    for (Mount* mount : leaving) {
        if (mount->appeared) {
            mount->appeared = false;
            mount->component->onDisappear();
        }
    }
    // Detached first, so that their destructors do not report back.
    for (Mount* mount : leaving)
        detach(*mount->component);
    mounts.clear();
}

void ComponentTree::detach(Component& component) {
    // A root moved on to another tree belongs to that one now.
    if (component.host_ == this) component.host_ = nullptr;
}

void ComponentTree::reportWrites(Props& props, const std::weak_ptr<Component*>& owner) {
    // Each callback runs, then invalidates its component if the callback left it alive.
    auto thenInvalidate = [&owner](auto& callback) {
        if (!callback) return;
        callback = [run = std::move(callback), owner](auto... args) {
            run(std::move(args)...);
            if (auto alive = owner.lock()) (*alive)->invalidate();
        };
    };
    thenInvalidate(props.isOn.set);
    thenInvalidate(props.selection.set);
    thenInvalidate(props.value.set);
    thenInvalidate(props.isExpanded.set);
    thenInvalidate(props.isPresented.set);
    thenInvalidate(props.action);
    thenInvalidate(props.onTap);
    thenInvalidate(props.onSubmit);
}

void ComponentTree::runHooks() {
    const std::vector<Mount*> order = order_;
    for (Mount* mount : order) {
        if (!mount->appeared) {
            mount->appeared = true;
            mount->component->onAppear();
        }
    }
    for (Mount* mount : order) {
        if (mount->evaluatedUnseen) {
            mount->evaluatedUnseen = false;
            mount->component->onEvaluated();
        }
    }
}

void ComponentTree::beginPass() {
    inPass_ = true;
    ++pass_;
    requestedInPass_ = false;
    requesters_.clear();
}

void ComponentTree::endPass(bool evaluated) {
    inPass_ = false;
    if (!requestedInPass_) {
        if (evaluated) chainedPasses_ = 0;
        return;
    }
    requestedInPass_ = false;
    if (++chainedPasses_ >= kChainLimit) {
        chainedPasses_ = 0;
        std::string who;
        for (const std::string& name : requesters_)
            who += (who.empty() ? "" : ", ") + name;
        const std::string message = "view kit: " + (who.empty() ? std::string("a view") : who) +
                                    " asked for another evaluation during each of " +
                                    std::to_string(kChainLimit) +
                                    " evaluations in a row; no further one is scheduled until something "
                                    "else changes";
        if (onDiagnostic_) {
            onDiagnostic_(message);
        } else {
            std::cerr << message << '\n';
        }
        return;
    }
    if (onInvalidate_) onInvalidate_();
}

void ComponentTree::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (visible) {
        beginPass();
        runHooks();
        endPass(false);
        return;
    }
    const std::vector<Mount*> order = order_;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if ((*it)->appeared) {
            (*it)->appeared = false;
            (*it)->component->onDisappear();
        }
    }
}

void ComponentTree::setNeedsEvaluation(Component& requester) {
    if (!inPass_) {
        if (onInvalidate_) onInvalidate_();
        return;
    }
    // Its body is still to be read in this evaluation, which will show what it just stored.
    if (expanding_ && requester.bodyPass_ != pass_) return;
    requestedInPass_ = true;
    std::string name = readableTypeName(typeid(requester));
    if (std::find(requesters_.begin(), requesters_.end(), name) == requesters_.end())
        requesters_.push_back(std::move(name));
}

void ComponentTree::componentDestroyed(Component& component) {
    // Only the root can get here: embedded components are detached before they are destroyed. Its
    // embedded components go with it; the root itself is past calling.
    if (!root_ || root_->component != &component) return;
    root_->appeared = false;
    root_->component = nullptr;
    std::vector<std::unique_ptr<Mount>> children;
    for (auto& [key, child] : root_->children)
        children.push_back(std::move(child));
    root_.reset();
    tree_ = Node{};
    order_.clear();
    dismiss(std::move(children));
}

} // namespace qc
