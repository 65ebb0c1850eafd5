/*
 * Evaluates a component tree and folds repeated requests into one posted task: dirty_ says work is
 * due, posted_ that a task is already queued.
 */
#include "kit/SimHost.h"

#include <iostream>

namespace qc {

SimHost::SimHost(RunLoop& runLoop) : runLoop_(runLoop) {}

SimHost::~SimHost() {
    hide();
}

void SimHost::show(Component& root) {
    components_.setRoot(&root);
    // Set before evaluating, so that requests made from here on are posted, not just marked.
    visible_ = true;
    evaluate();
    components_.setVisible(true);
}

void SimHost::hide() {
    if (!visible_) return;
    visible_ = false;
    components_.setVisible(false);
}

void SimHost::evaluateNow() {
    evaluate();
}

void SimHost::setNeedsEvaluation() {
    dirty_ = true;
    if (posted_ || !visible_) return;
    posted_ = true;
    runLoop_.post([weak = std::weak_ptr<SimHost*>(self_)] {
        auto self = weak.lock();
        if (!self) return;
        SimHost& host = **self;
        host.posted_ = false;
        // An evaluateNow() since the post has cleared dirty_; a request held back by hide() stays
        // marked until show() evaluates.
        if (host.dirty_ && host.visible_) host.evaluate();
    });
}

void SimHost::evaluate() {
    // Cleared first, so that a request made during the evaluation is not lost.
    dirty_ = false;
    const Node& tree = components_.evaluate();
    ++evaluations_;
    evaluated.emit(tree);
}

void SimHost::report(const std::string& message) {
    if (diagnostic.slotCount() > 0) {
        diagnostic.emit(message);
    } else {
        std::cerr << message << '\n';
    }
}

} // namespace qc
