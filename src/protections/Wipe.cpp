#include "protections/Wipe.h"

#include <cstring>

namespace qc {

void wipeMemory(void* data, std::size_t bytes) {
    if (data == nullptr || bytes == 0) return;
#if defined(__GNUC__) || defined(__clang__)
    std::memset(data, 0, bytes);
    // The compiler must assume the memory is read here, so it cannot drop the stores as dead.
    __asm__ __volatile__("" : : "r"(data) : "memory");
#else
    volatile unsigned char* p = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i)
        p[i] = 0;
#endif
}

// Growing a string to its capacity never moves it, and makes all of its buffer its own to write.
void wipe(std::string& text) {
    text.resize(text.capacity());
    wipeMemory(text.data(), text.size());
}

void wipe(std::u16string& text) {
    text.resize(text.capacity());
    wipeMemory(text.data(), text.size() * sizeof(char16_t));
}

} // namespace qc
