#pragma once

#include "platform/Accessibility.h"

namespace qc {

// The Accessibility trust of the simulated desktop, as a test sets it; counts the system prompts asked
// for. A prompt grants nothing by itself: the user grants in the system's settings (a test sets trusted).
class SimAccessibility final : public Accessibility {
public:
    bool isProcessTrusted(bool prompt) override {
        ++checks;
        if (prompt && !trusted) ++prompts;
        return trusted;
    }

    bool trusted = false;
    int checks = 0;
    int prompts = 0;
};

} // namespace qc
