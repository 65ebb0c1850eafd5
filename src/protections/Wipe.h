#pragma once

#include <cstddef>
#include <string>

namespace qc {

// Overwrites memory that held clipboard text before it goes back to the allocator, so that a secret does
// not linger in freed memory where a later allocation, a crash dump or a swap file could show it. The
// writes are kept even though nothing reads them afterwards.
void wipeMemory(void* data, std::size_t bytes);

// The whole buffer a string owns, up to its capacity (what it held before it shrank is there too).
void wipe(std::string& text);
void wipe(std::u16string& text);

// Wipes a buffer when the scope ends, however it ends.
class WipeOnExit {
public:
    WipeOnExit(void* data, std::size_t bytes) : data_(data), bytes_(bytes) {}
    ~WipeOnExit() { wipeMemory(data_, bytes_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* data_;
    std::size_t bytes_;
};

} // namespace qc
