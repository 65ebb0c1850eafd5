#pragma once

#include <string_view>

namespace qc {

// Whether `url` may be sent to: an absolute https address with a host (an optional port, path, query
// and fragment), or, only when `allowLoopbackHttp` is set (tests against a local server), an http
// address on 127.0.0.1. Anything else, including text with spaces or control characters, is refused.
bool isUsableReportAddress(std::string_view url, bool allowLoopbackHttp);

} // namespace qc
