#pragma once

#include "kit/Component.h"
#include "kit/Node.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qc {

// The components behind one shown view, and the tree they last produced. Evaluating calls the root's
// body and, for each embedded component in it, finds or makes that component and splices its body in,
// recursively. An embedded component is identified by its place in its parent component's body (the
// path from the body's root, each step a child's kind and position, or its explicit id when it has
// one), its slot key and its type; it lives while an evaluation finds it there. A view that is shown
// only sometimes should leave Empty() in its place (When), so that its siblings keep their positions.
//
// Lifecycle: onAppear runs, parents before children, for components that are shown and have not
// appeared yet, after the new tree is in place; onDisappear runs, children before parents, for those
// that left the tree or when the whole tree is hidden. A component sees the two strictly alternate.
//
// Scheduling belongs to the host: the tree only reports requests for evaluation through onInvalidate.
// Requests made while bodies are being evaluated are dropped, since the evaluation under way reads
// the state as it is; otherwise a body or update() that touched state would re-evaluate for ever.
class ComponentTree final : private ComponentHost {
public:
    explicit ComponentTree(std::function<void()> onInvalidate);
    // Detaches every component; calls no hook (hide first for onDisappear).
    ~ComponentTree();
    ComponentTree(const ComponentTree&) = delete;
    ComponentTree& operator=(const ComponentTree&) = delete;

    // Shows another root (or none). The embedded components of the old one disappear and are destroyed.
    // The root is not owned; if it is destroyed first, the tree empties itself. A component is shown by
    // one tree at a time: showing a root in another tree moves it there.
    void setRoot(Component* root);
    Component* root() const;

    const Node& evaluate();
    const Node& tree() const { return tree_; }

    // Hooks: appearing runs onAppear for every component not yet appeared, hiding onDisappear for every
    // one that has. Evaluations while hidden make and drop components without hooks.
    void setVisible(bool visible);
    bool visible() const { return visible_; }

    // Components alive, the root included.
    std::size_t componentCount() const;

private:
    struct Mount;
    struct Evaluation;
    struct BodyScope;

    void setNeedsEvaluation() override;
    void componentDestroyed(Component& component) override;

    Node expand(Mount& mount, Evaluation& evaluation);
    void visit(Node& node, const std::string& path, BodyScope& scope, Evaluation& evaluation);
    void mountComponent(Node& node, const std::string& path, BodyScope& scope, Evaluation& evaluation);
    void dismiss(std::vector<std::unique_ptr<Mount>> mounts);
    void appearAll();
    void detach(Component& component);

    std::function<void()> onInvalidate_;
    std::unique_ptr<Mount> root_;
    std::vector<Mount*> order_; // every mount of the last evaluation, parents before children
    Node tree_;
    bool visible_ = false;
    bool expanding_ = false;
};

} // namespace qc
