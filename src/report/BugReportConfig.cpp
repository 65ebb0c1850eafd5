/*
 * Picks the address for each of the two report requests: a string stored in the defaults wins if
 * it passes isUsableReportAddress, otherwise the https address made from the build's host is used.
 */
#include "report/BugReportConfig.h"

#include "report/ReportAddress.h"

// The reporting service's host is a setting of the build (the CMake cache variable QC_REPORT_HOST).
#ifndef QC_REPORT_HOST
#error "QC_REPORT_HOST must name the reporting service's host"
#endif

namespace qc::BugReportConfig {

namespace {

std::string resolve(const Defaults& defaults, const char* key, std::string builtIn, bool allowLoopbackHttp) {
    // A missing key and an unusable address end the same way, with the built-in address and no
    // error. allowLoopbackHttp affects only the check of a stored text.
    if (auto text = defaults.stringValue(key); text && isUsableReportAddress(*text, allowLoopbackHttp))
        return *text;
    return builtIn;
}

} // namespace

std::string builtInEndpoint() {
    return std::string("https://") + QC_REPORT_HOST + "/api/report-bug";
}

std::string builtInUploadEndpoint() {
    return std::string("https://") + QC_REPORT_HOST + "/api/upload-token";
}

std::string endpoint(const Defaults& defaults, bool allowLoopbackHttp) {
    return resolve(defaults, endpointKey, builtInEndpoint(), allowLoopbackHttp);
}

std::string uploadEndpoint(const Defaults& defaults, bool allowLoopbackHttp) {
    return resolve(defaults, uploadEndpointKey, builtInUploadEndpoint(), allowLoopbackHttp);
}

} // namespace qc::BugReportConfig
