#include "core/Services.h"

#include <cstdlib>

namespace qc {

namespace {
Services* gCurrent = nullptr;
}

Services::Services(Platform& platform) : platform_(platform), previous_(gCurrent) {
    gCurrent = this;
}

Services::~Services() {
    // Reverse order of creation: a service may use those created before it while it goes.
    while (!owned_.empty()) {
        auto last = std::move(owned_.back());
        owned_.pop_back();
        index_.erase(last.first); // a service gone is no longer found by those still going
    }
    index_.clear();
    gCurrent = previous_;
}

Services& Services::current() {
    if (!gCurrent) std::abort(); // a shared() outside any Services is a programming error
    return *gCurrent;
}

bool Services::hasCurrent() {
    return gCurrent != nullptr;
}

} // namespace qc
