#pragma once

#include "platform/Accessibility.h"

#include <cstddef>

namespace qc {

// The Accessibility permission as a test sets it. Every prompt is counted; a prompt changes nothing by
// itself (the user answers in the system's settings, which a test plays by setting `trusted`).
class SimAccessibility final : public Accessibility {
public:
    bool isProcessTrusted(bool prompt) override {
        ++checks;
        if (prompt && !trusted) ++prompts;
        return trusted;
    }

    bool trusted = true;
    std::size_t checks = 0;
    std::size_t prompts = 0;
};

} // namespace qc
