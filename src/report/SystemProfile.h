#pragma once

#include "platform/Environment.h"

#include <string>
#include <string_view>

namespace qc {

// The system facts a report carries and the settings sidebar shows. Nothing is cached: every read asks
// the system again, on the caller's thread, and never fails (a failure reads as a fixed text).
class SystemProfile {
public:
    explicit SystemProfile(const Environment& environment) : environment_(environment) {}

    // A system-control value as text: the bytes up to the first zero byte, decoded as UTF-8 with
    // invalid sequences replaced; "unknown" when the value is missing or empty.
    std::string sysctlString(const std::string& name) const;
    // The system's name and its major, minor and patch numbers ("macOS 14.5.0"; the patch is always
    // written).
    std::string osVersion() const;
    // The application's version and build; "dev" when the build carries none.
    std::string appVersion() const;
    std::string appBuild() const;
    // The processor architecture this program was compiled for, a fixed text of the build.
    static std::string_view buildArchitecture();

    const Environment& environment() const { return environment_; }

private:
    const Environment& environment_;
};

} // namespace qc
