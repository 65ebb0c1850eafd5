#pragma once

#include "kit/Component.h"
#include "platform/Date.h"
#include "platform/RunLoop.h"

namespace qc {

// A row that counts down: it keeps its own copy of the time, advanced by a one-second timer of its own,
// and computes its countdown against that copy at every evaluation, so it counts while nothing it shows
// changes. The timer belongs to the row, not to the evaluation that built it: a parent evaluated again
// keeps the row, its timer and its phase. The copy is taken from the clock again each time the row
// appears, so a row shown after a while hidden never counts from a stale time.
class TickingRow : public Component {
public:
    void onAppear() override;
    void onDisappear() override;

protected:
    explicit TickingRow(RunLoop& runLoop) : runLoop_(runLoop), now_(runLoop.now()) {}

    // The row's time: when it last appeared or ticked.
    Date now() const { return now_; }
    RunLoop& runLoop() const { return runLoop_; }

private:
    RunLoop& runLoop_;
    Date now_;
    Timer tick_;
};

} // namespace qc
