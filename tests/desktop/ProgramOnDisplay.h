#pragma once

// Tools of the tests that run the program on a virtual display and drive it as a user's desktop would.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qc::test {

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// A home folder of the running test's own, made afresh below the temporary folder under a name that
// starts with prefix: with the program's settings folder (config/quietcurtain) and a runtime folder
// (run) only its owner may enter.
std::filesystem::path freshProgramHome(const std::string& prefix);

// xdotool with args on display; its output, none when it could not run or failed.
std::optional<std::string> xdotoolOn(const std::string& display, const std::vector<std::string>& args);

} // namespace qc::test
