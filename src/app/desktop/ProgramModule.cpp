/*
 * Finds a shared library on disk and resolves one symbol in it, handing failures back as text
 * instead of throwing.
 */
#include "app/desktop/ProgramModule.h"

#include "adapters/posix/XdgLoginItems.h"

#include <dlfcn.h>
#include <filesystem>

namespace qc {

std::string programModulePath(const char* fileName, const char* builtPath) {
    const std::string program = XdgLoginItems::currentExecutable();
    if (const auto slash = program.rfind('/'); slash != std::string::npos) {
        const std::string beside = program.substr(0, slash + 1) + fileName;
        // With an error code, a path that can't be examined counts as absent instead of throwing.
        std::error_code error;
        if (std::filesystem::exists(beside, error)) return beside;
    }
    return builtPath ? builtPath : "";
}

ModuleEntry openModuleEntry(const std::string& path, const char* entryName) {
    if (path.empty()) return {nullptr, "not built"};
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlsym is skipped after a failed open, so dlerror below still describes that failure.
    void* entry = module ? ::dlsym(module, entryName) : nullptr;
    if (entry) return {entry, {}};
    const char* error = ::dlerror();
    return {nullptr, error ? error : path};
}

} // namespace qc
