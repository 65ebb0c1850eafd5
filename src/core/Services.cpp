/*
 * Keeps track of the current Services object and tears down the instances it owns. Each object
 * remembers the one it replaced and restores it when destroyed, so nested objects must go in
 * reverse order of construction. Misuse of the registry prints a message and aborts.
 */
#include "core/Services.h"

#include <cstdio>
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
        // Moving the entry into a local delays the service's destructor to the end of this pass,
        // after its index entry is gone.
        auto last = std::move(owned_.back());
        owned_.pop_back();
        index_.erase(last.first); // a service gone is no longer found by those still going
    }
    index_.clear();
    // Restored last, so services being destroyed above can still reach this object through
    // current().
    gCurrent = previous_;
}

Services& Services::current() {
    if (!gCurrent) {
        std::fputs("Services::current(): no Services exists; a shared() outside the application\n", stderr);
        std::abort();
    }
    return *gCurrent;
}

bool Services::hasCurrent() {
    return gCurrent != nullptr;
}

void Services::missingProvider(const char* type) {
    std::fprintf(stderr,
                 "Services: nobody serves %s; register an implementation in app/Composition.cpp "
                 "(or a recorder in the test) before its first use\n",
                 type);
    std::abort();
}

void Services::alreadyInstalled(const char* type) {
    std::fprintf(stderr, "Services: %s is installed already; install replacements before first use\n", type);
    std::abort();
}

std::string desktopText(std::string_view written, std::string_view detail) {
    if (!Services::hasCurrent()) return std::string(written);
    return Services::current().platform().environment.wording().text(written, detail);
}

} // namespace qc
