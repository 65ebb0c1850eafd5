/*
 * Turns raw facts from the injected Environment into text fit for a report. Values known only at
 * run time are fetched through environment_ on each call, while the architecture name is picked
 * once by the preprocessor, where the first matching branch wins. Absent values become fixed words
 * here, so callers never handle an empty optional.
 */
#include "report/SystemProfile.h"

#include "report/Text.h"

namespace qc {

namespace {

// The names the reporting service knows from the desktop builds (arm64 rather than aarch64).
#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kBuildArchitecture = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view kBuildArchitecture = "arm64";
#elif defined(__i386__) || defined(_M_IX86)
constexpr std::string_view kBuildArchitecture = "i386";
#elif defined(__arm__)
constexpr std::string_view kBuildArchitecture = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::string_view kBuildArchitecture = "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
constexpr std::string_view kBuildArchitecture = "ppc64le";
#elif defined(__s390x__)
constexpr std::string_view kBuildArchitecture = "s390x";
#else
constexpr std::string_view kBuildArchitecture = "unknown";
#endif

} // namespace

std::string SystemProfile::sysctlString(const std::string& name) const {
    auto value = environment_.systemControl(name);
    if (!value || value->empty()) return "unknown";
    std::string_view bytes = *value;
    // Fixed-size system buffers may carry padding after their terminator: "arm64\0\0" is cut to
    // "arm64". With no zero byte, find gives npos and substr keeps the whole value.
    return decodeUtf8Lossy(bytes.substr(0, bytes.find('\0')));
}

std::string SystemProfile::osVersion() const {
    SystemVersion v = environment_.operatingSystemVersion();
    return v.name + " " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
           std::to_string(v.patch);
}

std::string SystemProfile::appVersion() const {
    return environment_.appVersion().value_or("dev");
}

std::string SystemProfile::appBuild() const {
    return environment_.appBuild().value_or("dev");
}

std::string_view SystemProfile::buildArchitecture() {
    return kBuildArchitecture;
}

} // namespace qc
