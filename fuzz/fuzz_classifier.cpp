// Arbitrary bytes as clipboard text. The classifier must not crash or touch memory it does not own (the
// sanitizers watch), and must stay linear: a classification that takes more steps than a fixed multiple of
// the text's length aborts, so a scan that went quadratic is found as a crash with its input, on any
// machine and however loaded, where a clock would only be slow.
#include "protections/ClipboardSensitivity.h"
#include "protections/ScanSteps.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qc::ScanSteps steps;
    const auto kind = qc::ClipboardSensitivity::classify(text, steps);
    if (steps.count > qc::ScanSteps::budget(size)) {
        std::fprintf(stderr, "classification took %llu steps for %zu bytes (budget %llu)\n",
                     static_cast<unsigned long long>(steps.count), size,
                     static_cast<unsigned long long>(qc::ScanSteps::budget(size)));
        std::abort();
    }
    if (kind && qc::sensitivityKindFromRaw(qc::rawValue(*kind)) != kind) std::abort();
    return 0;
}
