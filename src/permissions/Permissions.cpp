/*
 * Asks the current platform's accessibility service whether this process is trusted.
 */
#include "permissions/Permissions.h"

#include "core/Services.h"

namespace qc {

bool Permissions::checkAccessibility(bool prompt) {
    return Services::current().platform().accessibility.isProcessTrusted(prompt);
}

} // namespace qc
