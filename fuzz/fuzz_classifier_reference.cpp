// Arbitrary bytes, classified by the classifier and by the plain reference that tests use (ICU's regular
// expressions, BreakIterator, case mapping and normaliser, step by step as described): the two must
// agree. Short texts only, since ICU's search takes time quadratic in the length on some of them.
#include "protections/ClipboardSensitivity.h"
#include "protections/IcuReference.h"
#include "protections/ReferenceClassifier.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

const char* nameOf(const std::optional<qc::ClipboardSensitivity::Kind>& kind) {
    return kind ? qc::rawValue(*kind).data() : "none";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLongest = 2048;
    if (size > kLongest) return -1; // not worth keeping
    static const qc::test::ReferenceClassifier reference;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto [expected, nearThreshold] = reference.classify(qc::test::utf16(text));
    if (nearThreshold) return 0; // the order of summing could decide it
    const auto kind = qc::ClipboardSensitivity::classify(text);
    if (kind != expected) {
        std::fprintf(stderr, "classifier: %s, reference: %s\n", nameOf(kind), nameOf(expected));
        std::abort();
    }
    return 0;
}
