/*
 * Checks that the quoted includes of a source tree keep to a table of which folder may include
 * which. parseTable() turns the table's text into a map; check() walks the tree, finds the folder
 * of each source file and of each included name through Table::folderOf(), and returns a Violation
 * where the map does not allow the pair. describe() turns a violation into one line of text.
 * Errors in the table do not stop the parsing, so a caller learns of them only by passing a list.
 */
#include "layers/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qc::layers {

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) {
    // The carriage return is among the blanks so that a table with Windows line ends reads the
    // same.
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool isSource(const fs::path& p) {
    auto ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp";
}

// The quoted name of an #include line, if the line is one.
std::optional<std::string> includedName(const std::string& line) {
    // Blanks may stand before and after the '#', so "  # include" counts. Nothing is preprocessed:
    // an include under a false #if is found as well.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + 7);
    // Includes in angle brackets end here and are not checked.
    if (i == std::string::npos || line[i] != '"') return std::nullopt;
    auto end = line.find('"', i + 1);
    if (end == std::string::npos) return std::nullopt;
    return line.substr(i + 1, end - i - 1);
}

} // namespace

std::optional<std::string> Table::folderOf(const std::string& relativePath) const {
    std::optional<std::string> best;
    for (const auto& [folder, _] : allowed) {
        // The file must lie directly in the folder. With folder "platform", "platform/Port.h"
        // matches, but "platform/sim/Sim.h" has a second slash and needs a row of its own in the
        // table.
        if (relativePath.size() > folder.size() && relativePath.compare(0, folder.size(), folder) == 0 &&
            relativePath[folder.size()] == '/' &&
            relativePath.find('/', folder.size() + 1) == std::string::npos) {
            if (!best || folder.size() > best->size()) best = folder;
        }
    }
    return best;
}

Table parseTable(const std::string& text, std::vector<std::string>* errors) {
    Table table;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Without a '#', find() gives npos and substr() keeps the whole line. The number was
        // raised before blank and comment lines are skipped, so errors name the real line.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        auto colon = line.find(':');
        if (colon == std::string::npos) {
            if (errors) errors->push_back("line " + std::to_string(number) + ": no colon");
            continue;
        }
        std::string folder = trim(line.substr(0, colon));
        if (table.allowed.count(folder) && errors)
            errors->push_back("line " + std::to_string(number) + ": " + folder + " named twice");
        std::istringstream words(line.substr(colon + 1));
        std::set<std::string> allowed;
        for (std::string w; words >> w;)
            allowed.insert(w);
        // A folder with nothing after its colon gets an empty set and may include only itself. For
        // a folder named twice, the later line replaces the earlier one.
        table.allowed[folder] = std::move(allowed);
    }
    // Waits until all lines are read, so that a folder may allow one listed further down.
    for (const auto& [folder, allowed] : table.allowed) {
        for (const auto& other : allowed) {
            if (!table.allowed.count(other) && errors)
                errors->push_back(folder + " may include " + other + ", which the table does not know");
        }
    }
    return table;
}

std::vector<Violation> check(const fs::path& root, const Table& table) {
    std::vector<Violation> out;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
    }
    // The order of directory iteration is unspecified; sorting gives the same report on each run.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        // folderOf() looks for '/', which generic_string() gives on platforms with other
        // separators too.
        std::string relative = fs::relative(path, root).generic_string();
        auto folder = table.folderOf(relative);
        if (!folder) {
            out.push_back({relative, 0, "", "is in no folder of the layer table"});
            continue;
        }
        std::ifstream in(path);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            auto name = includedName(line);
            if (!name) continue;
            // A name resolves against the source root; one that names no file there is not ours.
            if (!fs::exists(root / *name)) continue;
            auto target = table.folderOf(*name);
            if (!target || *target == *folder) continue;
            // at() cannot throw here, because folderOf() returns only keys of this map.
            if (table.allowed.at(*folder).count(*target)) continue;
            out.push_back({relative, number, *name,
                           *folder + " may not include " + *target +
                               " (it points up or sideways; see src/layers.txt)"});
        }
    }
    return out;
}

std::string describe(const Violation& v) {
    // Gives, for example, "core/Engine.cpp:3: #include "protections/Cover.h": core may not include
    // protections" and so on, or just "stray/Thing.cpp: is in no folder of the layer table".
    std::string where = v.file + (v.line ? ":" + std::to_string(v.line) : "");
    return where + ": " + (v.included.empty() ? "" : "#include \"" + v.included + "\": ") + v.message;
}

} // namespace qc::layers
