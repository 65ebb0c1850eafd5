#include "adapters/posix/HeapSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace qc {
namespace {

// Each test runs in a process of its own, so the allocator starts here from its defaults.
TEST(HeapSettings, LargeBlocksGivenBackStayInTheHeapAndPicturesAreStillReturned) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer brings an allocator of its own: the C library's settings do not apply";
#endif
    keepFreedHeapForReuse();
    // A tree's vector of rows: left to itself glibc maps a block this large on its own and unmaps it
    // when it is freed, and the next evaluation has to fault its pages in again.
    constexpr std::size_t kRows = 512 * 1024;
    void* volatile rows = std::malloc(kRows);
    ASSERT_NE(rows, nullptr);
    std::memset(rows, 1, kRows);
    std::free(rows);
    EXPECT_GE(mallinfo2().fordblks, kRows) << "kept for the next evaluation";

    // A decoded picture is still mapped on its own, and returned as soon as it is freed.
    constexpr std::size_t kPicture = 20 << 20;
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* volatile picture = std::malloc(kPicture);
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + kPicture);
    std::free(picture);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
}

} // namespace
} // namespace qc
