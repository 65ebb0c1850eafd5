#pragma once

#include "adapters/qt/FrameClock.h"
#include "adapters/qt/QtPaint.h"
#include "adapters/qt/Renderer.h"
#include "kit/Component.h"
#include "kit/Inspector.h"
#include "kit/Node.h"
#include "kit/SimHost.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <memory>

namespace qc {

// Shows a root component in a QWidget. Evaluation is the kit's own (the host that tests use, over the
// same ComponentTree): show() evaluates at once, and any change the components ask for is evaluated on
// the next turn of the run loop, however many arrive in a turn. Each new tree then updates the widgets
// in place (Renderer), so focus, typing and scroll positions survive. Animations the views ask for are
// drawn at the display's frame rate by the widgets they change, without evaluating again.
//
// widget() is the view: place it in a window or layout of your own, or show it as a window. It belongs
// to the host, which deletes it unless a parent widget already did.
class QtHost {
public:
    explicit QtHost(RunLoop& runLoop, Appearance appearance = Appearance::light);
    ~QtHost();
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    // Evaluates root and renders it, then runs onAppear. The root is not owned.
    void show(Component& root);
    // Runs onDisappear for every component shown; the widgets stay as they were, and their animations
    // wait for the next show().
    void hide();
    bool isVisible() const { return evaluator_.isVisible(); }
    // Evaluates and renders at once instead of on the next turn.
    void evaluateNow() { evaluator_.evaluateNow(); }

    QWidget* widget() const { return view_; }
    // The last tree, and an inspector over it (valid until the next evaluation).
    const Node& tree() const { return evaluator_.tree(); }
    Inspector inspector() const { return evaluator_.inspector(); }
    std::size_t evaluationCount() const { return evaluator_.evaluationCount(); }
    const Renderer& renderer() const { return *renderer_; }
    const FrameClock& frameClock() const { return clock_; }

    // The palette views are drawn in; applies from the next evaluation.
    void setAppearance(Appearance appearance);

private:
    FrameClock clock_;
    QPointer<QWidget> view_;
    std::unique_ptr<Renderer> renderer_;
    SimHost evaluator_;
    Connection rendering_;
};

} // namespace qc
