#pragma once

namespace qc {

// The Accessibility trust, as the permissions model and the settings ask for it.
namespace Permissions {
// Whether this process is trusted for Accessibility; with prompt, a process that is not also has the
// system ask the user. Reads the current Services' platform.
bool checkAccessibility(bool prompt);
} // namespace Permissions

} // namespace qc
