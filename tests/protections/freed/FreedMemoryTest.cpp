// Clipboard text must not be left in memory that goes back to the allocator. This program replaces the
// global operator new and delete: every block starts zeroed, and while a test watches, every block freed
// is searched for the secret it planted (as UTF-8, as UTF-16 and upper-cased) before it goes. Memory
// that C code frees directly (ICU's own) is not seen.
#include "protections/ClipboardSanitizer.h"
#include "protections/ClipboardSensitivity.h"
#include "protections/ProtectionFixture.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

// What the operators look for; fixed storage, since they must not allocate.
struct Watch {
    static constexpr std::size_t kMostNeedles = 4;
    static constexpr std::size_t kLongestNeedle = 128;
    std::atomic<bool> on{false};
    std::size_t needleCount = 0;
    unsigned char needles[kMostNeedles][kLongestNeedle]{};
    std::size_t needleSizes[kMostNeedles]{};
    std::atomic<std::size_t> found{0};
};
Watch watch;

void inspect(void* block) {
    if (block == nullptr || !watch.on.load(std::memory_order_relaxed)) return;
    const std::size_t size = malloc_usable_size(block);
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t n = 0; n < watch.needleCount; ++n) {
        const unsigned char* needle = watch.needles[n];
        if (std::search(bytes, bytes + size, needle, needle + watch.needleSizes[n]) != bytes + size) {
            watch.found.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

void* allocate(std::size_t size) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    // Zeroed, so that what a block holds when it goes was written while it was in use.
    if (block != nullptr) std::memset(block, 0, malloc_usable_size(block));
    return block;
}

void release(void* block) noexcept {
    inspect(block);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}

namespace qc::test {
namespace {

// A password made from pieces, so that no file holds it whole.
const std::string kSecret = std::string("Zq7xKp2m") + "Wv9rTb4n" + "Lc8s";

void addNeedle(const void* data, std::size_t size) {
    ASSERT_LT(watch.needleCount, Watch::kMostNeedles);
    ASSERT_LE(size, Watch::kLongestNeedle);
    std::memcpy(watch.needles[watch.needleCount], data, size);
    watch.needleSizes[watch.needleCount++] = size;
}

// Watches the blocks freed while it lives for the secret in its three forms.
class FreedBlocks {
public:
    FreedBlocks() {
        icu::UnicodeString utf16 = icu::UnicodeString::fromUTF8(kSecret);
        icu::UnicodeString upper = utf16;
        upper.toUpper(icu::Locale::getRoot());
        watch.needleCount = 0;
        addNeedle(kSecret.data(), kSecret.size());
        addNeedle(utf16.getBuffer(), static_cast<std::size_t>(utf16.length()) * sizeof(char16_t));
        addNeedle(upper.getBuffer(), static_cast<std::size_t>(upper.length()) * sizeof(char16_t));
        watch.found = 0;
        watch.on = true;
    }
    ~FreedBlocks() { watch.on = false; }
    FreedBlocks(const FreedBlocks&) = delete;
    FreedBlocks& operator=(const FreedBlocks&) = delete;

    // How many freed blocks held the secret so far.
    std::size_t holdingSecret() const { return watch.found.load(); }
};

TEST(FreedMemory, TheWatchSeesACopyFreedUnwiped) {
    const std::u16string copy = u"Zq7xKp2mWv9rTb4nLc8s";
    std::size_t seen = 0;
    {
        const FreedBlocks freed;
        { const std::u16string another(copy); }
        seen = freed.holdingSecret();
    }
    EXPECT_EQ(seen, 1u);
}

TEST(FreedMemory, TheClassifierWipesEveryCopyOfTheText) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a password", kSecret},
        {"a password among words outside ASCII", "\u5BC6\u7801 " + kSecret + " \u00E9\U0001F511e\u0301"},
        // The private-key test upper-cases the text in pieces.
        {"a private-key block", "-----" + std::string("BEGIN PRIVATE KEY-----\n") + kSecret + "\n-----END"},
        {"a text judged by its head and tail", kSecret + " " + std::string(1'200'000, 'a') + " " + kSecret},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t seen = 0;
        {
            const FreedBlocks freed;
            ClipboardSensitivity::classify(c.text);
            seen = freed.holdingSecret();
        }
        EXPECT_EQ(seen, 0u);
    }
}

class GuardFreedMemoryTest : public ProtectionTest {};

TEST_F(GuardFreedMemoryTest, APasteLeavesNoCopyOfTheClipboardBehind) {
    ClipboardSanitizer& guard =
        services.put<ClipboardSanitizer>(std::make_unique<ClipboardSanitizer>(services));
    sim.workspace.activate(sim.workspace.launch(RunningApplication{0, "org.example.editor", "Editor"}));
    ASSERT_TRUE(sim.pasteboard.setText(kSecret));
    state().isPrivacyActive = true;
    guard.syncState();
    sim.runLoop.runUntilIdle();

    std::size_t seen = 0;
    KeyDisposition disposition = KeyDisposition::pass;
    {
        const FreedBlocks freed;
        disposition =
            sim.keyEvents.press(KeyEvent{KeyEvent::Type::keyDown, 9, KeyFlags::command, "v", false});
        seen = freed.holdingSecret();
    }
    EXPECT_EQ(disposition, KeyDisposition::swallow) << "the secret was judged";
    EXPECT_EQ(seen, 0u);
}

} // namespace
} // namespace qc::test
