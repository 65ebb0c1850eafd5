#pragma once

#include <string>

namespace qc {

// A new random (version 4) UUID in its canonical upper-case form, 8-4-4-4-12 hexadecimal digits.
std::string newUuid();

} // namespace qc
