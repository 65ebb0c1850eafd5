#pragma once

#include <string>

namespace qc {

// A module of the program's own (libquietcurtain-*.so), opened at its first use so that a launch loads
// none of the libraries it brings: the copy beside the running program (a program moved with its
// modules), else the one the build made (builtPath; programs elsewhere in the build, tests).
std::string programModulePath(const char* fileName, const char* builtPath);

// What a module offers under one name: its entry point, or why there is none.
struct ModuleEntry {
    void* entry = nullptr;
    std::string error; // the loader's own words, or the path that failed; empty with an entry
};

// Opens the module at `path` and looks up `entryName` in it. The module is never closed: the objects
// it makes, and the threads they run, need its code for as long as the process lives.
ModuleEntry openModuleEntry(const std::string& path, const char* entryName);

} // namespace qc
