#pragma once

#include <optional>
#include <string>

namespace qc {

// Facts about the process and the system.
class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> variable(const std::string& name) const = 0;
    virtual std::string processName() const = 0;
    virtual std::string appVersion() const = 0;
    virtual std::string appBuild() const = 0;
    virtual std::string systemVersion() const = 0;
    virtual std::string architecture() const = 0;
};

} // namespace qc
