/*
 * Turns desktop entry files into an id and a display name. read checks the file's size, loads its
 * text and hands it to parse, along with the id that idOf derives from where the file sits among
 * the given folders. applicationFolders builds such a folder list, in order of precedence, from
 * three XDG and home settings. A file that cannot be used gives an empty optional, and nothing is
 * kept between calls.
 */
#include "adapters/qt/DesktopEntry.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qc::DesktopEntry {

namespace {

// Checked before the text is loaded, so an oversized file is never held in memory; exactly
// 1,048,576 bytes still passes.
constexpr std::uintmax_t kLargestEntryBytes = 1 << 20;

// The result points into the caller's text and lives no longer than it. A carriage return is
// dropped only at the end, which lets files with CRLF line ends parse like others.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Values write a blank, a line break, a tab, a carriage return and a backslash as \s \n \t \r \\.
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and stays as it is; this test also
        // keeps the ++i below within the value.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // An unknown escape keeps both characters: \q stays \q.
            out += '\\';
            out += value[i];
            break;
        }
    }
    return out;
}

} // namespace

std::vector<std::filesystem::path> applicationFolders(const char* dataHome, const char* home,
                                                      const char* dataDirs) {
    std::vector<std::filesystem::path> folders;
    // Relative bases are dropped here, whichever setting they came from, HOME included.
    auto add = [&](std::filesystem::path base) {
        if (base.is_absolute()) folders.push_back(std::move(base) / "applications");
    };
    // A relative XDG_DATA_HOME is no setting at all: the default stands, as where it is unset.
    if (dataHome && *dataHome && std::filesystem::path(dataHome).is_absolute()) {
        add(dataHome);
    } else if (home && *home) {
        add(std::filesystem::path(home) / ".local" / "share");
    }
    // An empty setting counts as unset, like a null one.
    const std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // Empty items are skipped. For "/a::/b" the ranges are 0-2, 3-3 and 4-6, which adds /a and /b;
    // start then becomes 7, past the size of 6, and the loop ends.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start) add(dirs.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::vector<std::filesystem::path> applicationFolders() {
    return applicationFolders(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                              std::getenv("XDG_DATA_DIRS"));
}

std::string idOf(const std::filesystem::path& file, const std::vector<std::filesystem::path>& folders) {
    // Purely textual: the disk is not read and symbolic links are not followed, so folders must be
    // spelled as the file's path is.
    const std::filesystem::path entry = file.lexically_normal();
    std::string id = entry.filename().string();
    for (const auto& folder : folders) {
        const std::filesystem::path below = entry.lexically_relative(folder.lexically_normal());
        // A leading ".." means the file lies outside this folder; an empty result means the two
        // paths cannot be related.
        if (below.empty() || below.is_absolute() || *below.begin() == "..") continue;
        id.clear();
        // With folder /usr/share/applications, the file tools/edit.desktop below it becomes
        // "tools-edit.desktop", and "tools-edit" once the suffix goes.
        for (const auto& part : below) {
            if (!id.empty()) id += '-';
            id += part.string();
        }
        break;
    }
    // Eight is the length of ".desktop". A file named only that ends with an empty id, which parse
    // refuses.
    if (id.ends_with(".desktop")) id.resize(id.size() - 8);
    return id;
}

std::optional<ChosenApplication> parse(std::string_view text, std::string id) {
    bool inEntry = false;
    bool sawEntry = false;
    std::optional<std::string> type;
    std::optional<std::string> name;
    while (!text.empty()) {
        // The last line may lack a line break: end is then the text's size, and the clamp below
        // keeps remove_prefix within bounds.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Only the first group counts as the entry; later groups are its actions.
            inEntry = !sawEntry && line == "[Desktop Entry]";
            // Set only once [Desktop Entry] is met, so groups ahead of it do not hide it, while a
            // second group of that name is ignored.
            sawEntry = sawEntry || inEntry;
            continue;
        }
        if (!inEntry) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        // Only the first "=" splits the line; later ones belong to the value.
        const std::string_view value = trimmed(line.substr(equals + 1));
        // The first occurrence of a key stands.
        if (key == "Type" && !type) type = unescaped(value);
        // Keys must match whole, so a translated "Name[de]" is passed over.
        if (key == "Name" && !name) name = unescaped(value);
    }
    // A missing Type is an empty optional, which compares unequal to the string and is refused
    // too.
    if (type != "Application" || !name || name->empty() || id.empty()) return std::nullopt;
    return ChosenApplication{std::move(id), std::move(*name)};
}

std::optional<ChosenApplication> read(const std::filesystem::path& file,
                                      const std::vector<std::filesystem::path>& folders) {
    // With an error code, a missing file is reported through error instead of an exception.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kLargestEntryBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parse(text, idOf(file, folders));
}

} // namespace qc::DesktopEntry
