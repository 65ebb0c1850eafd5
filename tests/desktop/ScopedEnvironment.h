#pragma once

// Environment variables of the test process itself (which its children and the libraries it loads
// read), set for a test's length and put back afterwards.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace qc::test {

class ScopedEnvironment {
public:
    using Values = std::map<std::string, std::optional<std::string>>; // none: unset
    explicit ScopedEnvironment(const Values& values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name.c_str());
            saved_[name] = before ? std::optional<std::string>(before) : std::nullopt;
            assign(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            assign(name, value);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static void assign(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    Values saved_;
};

} // namespace qc::test
