#pragma once

// The command line the picture tools share: OUTDIR [--dark] [--scale S].

#include "adapters/qt/RenderToPng.h"

#include <cstdlib>
#include <string>

namespace qc::tools {

struct RenderArguments {
    std::string outDir;
    RenderOptions options{Appearance::light, 2};
};

// False for a command line the tools do not take (no folder, an unknown option, a scale outside 0.5-4).
inline bool parseRenderArguments(int argc, char** argv, RenderArguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--dark") {
            arguments.options.appearance = Appearance::dark;
        } else if (argument == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            arguments.options.scale = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(arguments.options.scale >= 0.5 && arguments.options.scale <= 4))
                return false;
        } else if (!argument.starts_with("-") && arguments.outDir.empty()) {
            arguments.outDir = argument;
        } else {
            return false;
        }
    }
    return !arguments.outDir.empty();
}

} // namespace qc::tools
