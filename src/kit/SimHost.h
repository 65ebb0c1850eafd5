#pragma once

#include "kit/Component.h"
#include "kit/ComponentTree.h"
#include "kit/Inspector.h"
#include "kit/Node.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"

#include <cstddef>
#include <memory>
#include <string>

namespace qc {

// Shows a root component without drawing it: evaluates its tree, keeps the last one for tests and the
// scenario runner to read (inspector(), dump()), and evaluates again on a later turn of the run loop
// after any component asked for it (invalidate, an observed signal, a write through a control of its
// body). However many requests arrive in a turn, they make one evaluation. A renderer can follow
// `evaluated`; the components' onEvaluated hooks have run by then.
class SimHost {
public:
    explicit SimHost(RunLoop& runLoop);
    // Hides the tree first, so that every component shown gets its onDisappear.
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // Evaluates root at once, then runs onAppear for it and the components it embeds. The root is not
    // owned; it may be destroyed before the host, which then shows nothing.
    void show(Component& root);
    // Runs onDisappear for every component shown. Their state is kept for the next show(), which
    // evaluates again; requests for evaluation wait until then.
    void hide();
    bool isVisible() const { return visible_; }

    // Evaluates at once instead of on the next turn.
    void evaluateNow();

    // The last tree. Node pointers and inspectors into it stay valid until the next evaluation.
    const Node& tree() const { return components_.tree(); }
    Inspector inspector() const { return Inspector(tree()); }
    std::size_t evaluationCount() const { return evaluations_; }
    std::size_t componentCount() const { return components_.componentCount(); }

    // After every evaluation, with the new tree.
    Signal<const Node&> evaluated;
    // A view kept asking for evaluations while being evaluated (ComponentTree::kChainLimit times in a
    // row), with who asked. Written to standard error while nothing is connected.
    Signal<const std::string&> diagnostic;

private:
    void setNeedsEvaluation();
    void evaluate();
    void report(const std::string& message);

    RunLoop& runLoop_;
    bool visible_ = false;
    bool dirty_ = false;  // a request arrived since the last evaluation
    bool posted_ = false; // an evaluation task waits on the run loop
    std::size_t evaluations_ = 0;
    // Posted tasks hold this weakly, so that a task outliving the host does nothing.
    std::shared_ptr<SimHost*> self_ = std::make_shared<SimHost*>(this);
    ComponentTree components_{[this] { setNeedsEvaluation(); },
                              [this](const std::string& message) { report(message); }};
};

} // namespace qc
