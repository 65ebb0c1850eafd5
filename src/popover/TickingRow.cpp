#include "popover/TickingRow.h"

namespace qc {

void TickingRow::onAppear() {
    // A row made in this same turn already holds the time; one shown again after a while does not.
    if (const Date current = runLoop_.now(); current != now_) setState(now_, current);
    tick_ = runLoop_.every(1, [this] { setState(now_, runLoop_.now()); });
}

void TickingRow::onDisappear() {
    tick_.stop();
}

} // namespace qc
