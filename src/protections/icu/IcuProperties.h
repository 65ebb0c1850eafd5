#pragma once

#include <cstdint>

namespace qc::detail {

// The property bits of a code point (protections/CharacterTraits.h) straight from ICU's property
// functions. The program itself never calls this: the build writes the table that characterProperties
// reads with it (MakeCharacterTable.cpp), and the tests compare that table with it.
std::uint16_t propertiesFromIcu(char32_t c);

} // namespace qc::detail
