// quietcurtain-make-character-table OUT.cpp: writes the table that characterProperties reads
// (protections/CharacterTraits.h) as a C++ source of constant arrays, from this machine's ICU. The
// build runs it and compiles its output into the protections library, so the program reads the table
// from its own constant data: no ICU call and no heap for it at run time, and only the pages a lookup
// touches are ever read in.
#include "protections/CharacterTraits.h"
#include "protections/icu/IcuProperties.h"

#include <unicode/uversion.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

using qc::detail::propertiesFromIcu;
using qc::detail::propertyBlockSize;

void writeArray(std::ostream& out, const char* name, const std::vector<std::uint16_t>& values) {
    out << "constexpr std::uint16_t " << name << "[" << values.size() << "] = {";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % 16 == 0) out << "\n   ";
        out << ' ' << values[i] << ',';
    }
    out << "\n};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.cpp\n", argv[0]);
        return 2;
    }
    std::vector<std::uint16_t> plane0(qc::detail::plane0End);
    for (char32_t c = 0; c < qc::detail::plane0End; ++c)
        plane0[c] = propertiesFromIcu(c);
    // Above the Basic Multilingual Plane most blocks are unassigned or alike: each distinct one once.
    std::vector<std::uint16_t> index;
    std::vector<std::uint16_t> blocks;
    std::map<std::vector<std::uint16_t>, std::uint16_t> seen;
    for (char32_t start = qc::detail::plane0End; start < qc::detail::codePointEnd;
         start += propertyBlockSize) {
        std::vector<std::uint16_t> block(propertyBlockSize);
        for (std::size_t k = 0; k < propertyBlockSize; ++k)
            block[k] = propertiesFromIcu(start + static_cast<char32_t>(k));
        const auto [found, added] = seen.try_emplace(block, static_cast<std::uint16_t>(seen.size()));
        if (added) blocks.insert(blocks.end(), block.begin(), block.end());
        index.push_back(found->second);
    }

    UVersionInfo version;
    u_getVersion(version);
    char versionText[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, versionText);

    // Written beside the output and renamed over it, so a failed run leaves no half a table behind.
    const std::filesystem::path target = argv[1];
    std::filesystem::path partial = target;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << "// Made by quietcurtain-make-character-table from ICU " << versionText
            << " (protections/icu/MakeCharacterTable.cpp). Not to be edited.\n"
            << "#include \"protections/CharacterTraits.h\"\n\n"
            << "namespace qc::detail {\nnamespace {\n\n";
        writeArray(out, "plane0Properties", plane0);
        writeArray(out, "blockIndex", index);
        writeArray(out, "blockProperties", blocks);
        out << "\nconstexpr PropertyBlocks table{plane0Properties, blockIndex, blockProperties};\n\n"
            << "} // namespace\n\n"
            << "const PropertyBlocks& propertyBlocks() {\n    return table;\n}\n\n"
            << "} // namespace qc::detail\n";
        out.close();
        if (!out) {
            std::fprintf(stderr, "could not write %s\n", partial.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::fprintf(stderr, "could not rename %s to %s: %s\n", partial.c_str(), target.c_str(),
                     error.message().c_str());
        return 1;
    }
    return 0;
}
