#pragma once

#include "platform/Environment.h"

namespace qc {

class PosixEnvironment final : public Environment {
public:
    std::optional<std::string> variable(const std::string& name) const override;
    std::string processName() const override;
    std::string appVersion() const override;
    std::string appBuild() const override;
    std::string systemVersion() const override;
    std::string architecture() const override;
};

} // namespace qc
