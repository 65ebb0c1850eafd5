#pragma once

#include <string>

namespace qc {

// The shortest decimal text that reads back as value ("12.5", "0.16", "360"); "inf" for infinity.
std::string formatNumber(double value);

} // namespace qc
