#pragma once

#include "platform/Defaults.h"

#include <string>

namespace qc {

// Where reports go: the built-in reporting service, unless the user's defaults name another address.
// Read anew at every use.
namespace BugReportConfig {

inline constexpr const char* endpointKey = "quietcurtain.bugReportURL";
inline constexpr const char* uploadEndpointKey = "quietcurtain.uploadTokenURL";

// The report POST and the upload-token POST. A stored override counts only when it is a usable address
// (isUsableReportAddress); anything else falls back to the built-in address.
std::string endpoint(const Defaults& defaults, bool allowLoopbackHttp = false);
std::string uploadEndpoint(const Defaults& defaults, bool allowLoopbackHttp = false);

// https://<host of the build>/api/report-bug and /api/upload-token.
std::string builtInEndpoint();
std::string builtInUploadEndpoint();

} // namespace BugReportConfig

} // namespace qc
