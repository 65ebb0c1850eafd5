#pragma once

#include <cstddef>
#include <cstdint>

namespace qc {

// The work a scan of clipboard text did, in code units looked at, counted wherever a loop could look at
// the same text again. Fuzzing checks that it stays within a fixed multiple of the text's length, so a
// change that makes a scan quadratic shows up as a failure rather than a slow paste.
struct ScanSteps {
    std::uint64_t count = 0;

    void add(std::size_t units) { count += units; }

    // The most steps a classification of a text of `bytes` bytes of UTF-8 may take: several times what any
    // shape of text needs today (about ten a byte at most), far below what a quadratic scan would take.
    static constexpr std::uint64_t budget(std::size_t bytes) { return 64 * std::uint64_t{bytes} + 4096; }
};

} // namespace qc
