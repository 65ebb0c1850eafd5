#pragma once

#include <string>
#include <string_view>

namespace qc {

// `text` without leading and trailing white space and line breaks (the ASCII ones and their Unicode
// kin: no-break and typographic spaces, the next-line and paragraph separators).
std::string trimWhitespaceAndNewlines(std::string_view text);

// `bytes` decoded as UTF-8, each maximal invalid sequence replaced by U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

} // namespace qc
