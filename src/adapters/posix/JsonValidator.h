#pragma once

#include <string_view>

namespace qc {

// Whether text is one JSON value (RFC 8259) with nothing but white space around it, judged as the JSON
// library's own accept() judges it: strings must be valid UTF-8 without raw control characters, and a
// \u escape of a high surrogate must be followed by one of a low surrogate. One linear pass with no
// recursion, so a deeply nested text cannot exhaust the stack; several times faster than accept(),
// which matters for the session log that every write of the store checks.
bool isValidJson(std::string_view text);

} // namespace qc
