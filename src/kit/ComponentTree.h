#pragma once

#include "kit/Component.h"
#include "kit/Node.h"

#include <cstddef>
#include <cstdint>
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
// Then, while the tree is shown, onEvaluated runs for every component evaluated, parents first.
//
// Every node a component's body makes reports the user's writes: a binding's set, a button's action, a
// tap handler or a submit runs, then invalidates that component (its embedded components' nodes report
// to them). A hover only invalidates when its handler changes state.
//
// Scheduling belongs to the host: the tree reports requests for evaluation through onInvalidate. A
// request made during an evaluation (from a body, an observed signal emitted meanwhile, or a hook) is
// held and reported once the evaluation is over, so that the state it announces is shown by a further
// evaluation. Only a request from a component whose body this evaluation has yet to read is settled
// by it (update() storing new inputs). A view that asks again during each of kChainLimit evaluations in
// a row would evaluate on every turn for ever: the tree then reports it through onDiagnostic and stops
// asking until a change arrives from outside an evaluation.
class ComponentTree final : private ComponentHost {
public:
    // Evaluations in a row that may each ask for the next before the tree calls it a loop.
    static constexpr std::size_t kChainLimit = 32;

    // onDiagnostic hears of a view that keeps asking for evaluations; without one, standard error does.
    explicit ComponentTree(std::function<void()> onInvalidate,
                           std::function<void(const std::string&)> onDiagnostic = {});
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

    void setNeedsEvaluation(Component& requester) override;
    void componentDestroyed(Component& component) override;

    // Hooks and requests of one evaluation (or of the hooks of appearing).
    void beginPass();
    void endPass(bool evaluated);
    void runHooks();
    static void reportWrites(Props& props, const std::weak_ptr<Component*>& owner);

    Node expand(Mount& mount, Evaluation& evaluation);
    void visit(Node& node, const std::string& path, BodyScope& scope, Evaluation& evaluation);
    void mountComponent(Node& node, const std::string& path, BodyScope& scope, Evaluation& evaluation);
    void dismiss(std::vector<std::unique_ptr<Mount>> mounts);
    void detach(Component& component);

    std::function<void()> onInvalidate_;
    std::function<void(const std::string&)> onDiagnostic_;
    std::unique_ptr<Mount> root_;
    std::vector<Mount*> order_; // every mount of the last evaluation, parents before children
    Node tree_;
    bool visible_ = false;
    bool expanding_ = false; // bodies are being read
    bool inPass_ = false;    // an evaluation or its hooks run
    std::uint64_t pass_ = 0;
    bool requestedInPass_ = false;
    std::vector<std::string> requesters_; // who asked during this pass, for the diagnostic
    std::size_t chainedPasses_ = 0;       // passes in a row that asked for another
};

} // namespace qc
