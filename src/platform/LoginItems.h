#pragma once

#include <optional>
#include <string>

namespace qc {

// Where the application stands with the system's list of programs started at sign-in. The numbers are
// those the system's own service reports.
enum class LoginItemStatus {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2, // registered, and waiting for the user to approve it in the system's settings
    notFound = 3,
};

// The application's own login item: it starts the application when the user signs in.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    virtual LoginItemStatus status() const = 0;
    // Each returns none on success, else a description of the failure a user can read.
    virtual std::optional<std::string> registerItem() = 0;
    virtual std::optional<std::string> unregisterItem() = 0;
};

} // namespace qc
