#include "adapters/posix/PosixEnvironment.h"

#include <cstdlib>
#include <sys/utsname.h>

#ifndef QC_APP_VERSION
#define QC_APP_VERSION "1.0.0"
#endif
#ifndef QC_APP_BUILD
#define QC_APP_BUILD "1"
#endif

namespace qc {

std::optional<std::string> PosixEnvironment::variable(const std::string& name) const {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string PosixEnvironment::processName() const {
    return "Quietcurtain";
}
std::string PosixEnvironment::appVersion() const {
    return QC_APP_VERSION;
}
std::string PosixEnvironment::appBuild() const {
    return QC_APP_BUILD;
}

std::string PosixEnvironment::systemVersion() const {
    utsname u{};
    if (::uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release;
}

std::string PosixEnvironment::architecture() const {
    utsname u{};
    if (::uname(&u) != 0) return "unknown";
    return u.machine;
}

} // namespace qc
