#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qc::layers {

// Which folders each folder may include besides itself, read from the table in src/layers.txt.
struct Table {
    std::map<std::string, std::set<std::string>> allowed;
    // The folder that holds a path relative to src/ (the longest one in the table), if any.
    std::optional<std::string> folderOf(const std::string& relativePath) const;
};

// Reads the table; errors (a line without a colon, a folder named twice, an allowed folder missing from
// the table) are returned in `errors`.
Table parseTable(const std::string& text, std::vector<std::string>* errors);

struct Violation {
    std::string file; // relative to the source root
    int line = 0;
    std::string included;
    std::string message;
};

// Every quoted #include under root that names a file of another folder the table does not allow, and
// every source file outside any folder of the table.
std::vector<Violation> check(const std::filesystem::path& root, const Table& table);

std::string describe(const Violation& v);

} // namespace qc::layers
