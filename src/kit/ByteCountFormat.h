#pragma once

#include <cstdint>
#include <string>

namespace qc {

// A file's size as the platform writes it for people, in its file style: decimal units (1 KB is 1,000
// bytes), whole kilobytes, megabytes to one decimal and larger units to two, no trailing zeros, rounded
// to the nearest: "Zero KB", "1 byte", "999 bytes", "2 KB", "15.7 MB", "1.25 GB".
std::string formatByteCount(std::int64_t bytes);

} // namespace qc
