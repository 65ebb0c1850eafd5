#include "adapters/pulse/ProcessTree.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace qc {

namespace {

// Deep enough for any real helper chain (a browser's zygote and its children), short enough that a loop
// in a damaged tree ends quickly.
constexpr int kMaxWalk = 16;

std::optional<std::string> readStat(const std::string& root, std::int32_t pid) {
    std::ifstream in(root + "/" + std::to_string(pid) + "/stat");
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) return std::nullopt;
    return text;
}

// "<pid> (<comm>) <state> <ppid> ...": the command name may hold spaces and parentheses, so it ends at
// the last ')'.
struct StatFields {
    std::string comm;
    std::string_view rest;
};

std::optional<StatFields> splitStat(const std::string& text) {
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    return StatFields{text.substr(open + 1, close - open - 1), std::string_view(text).substr(close + 1)};
}

} // namespace

std::optional<std::int32_t> ProcessTree::parent(std::int32_t pid) const {
    const auto text = readStat(root_, pid);
    if (!text) return std::nullopt;
    const auto fields = splitStat(*text);
    if (!fields) return std::nullopt;
    // " S 1234 ...": skip the state, then the parent's id.
    std::string_view rest = fields->rest;
    const auto stateEnd = rest.find_first_not_of(' ');
    if (stateEnd == std::string_view::npos) return std::nullopt;
    rest = rest.substr(stateEnd);
    const auto afterState = rest.find(' ');
    if (afterState == std::string_view::npos) return std::nullopt;
    rest = rest.substr(afterState + 1);
    std::int32_t ppid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), ppid);
    if (ec != std::errc{} || end == rest.data()) return std::nullopt;
    return ppid;
}

std::optional<std::string> ProcessTree::program(std::int32_t pid) const {
    std::error_code ec;
    const auto base = std::filesystem::path(root_) / std::to_string(pid);
    auto target = std::filesystem::read_symlink(base / "exe", ec);
    if (!ec) {
        std::string name = target.filename().string();
        // A program replaced on disk while running (an update) still names the same application.
        constexpr std::string_view deleted = " (deleted)";
        if (name.size() > deleted.size() && name.ends_with(deleted))
            name.resize(name.size() - deleted.size());
        if (!name.empty()) return name;
    }
    const auto text = readStat(root_, pid);
    if (!text) return std::nullopt;
    auto fields = splitStat(*text);
    if (!fields || fields->comm.empty()) return std::nullopt;
    return std::move(fields->comm);
}

bool ProcessTree::isKnownHelper(const std::string& program) {
    // The web engines' content and media processes, and the sandbox launcher that web engines put
    // between an application and its content processes.
    static constexpr std::array<std::string_view, 4> helpers{"WebKitWebProcess", "WebKitGPUProcess",
                                                             "QtWebEngineProcess", "bwrap"};
    for (auto helper : helpers) {
        if (program == helper) return true;
    }
    return false;
}

OwningProcess ProcessTree::owner(std::int32_t pid, const std::string& programName) const {
    OwningProcess current{pid, programName};
    if (pid <= 0) return current;
    const auto actual = this->program(pid);
    if (!actual || *actual != programName) return current;
    for (int step = 0; step < kMaxWalk; ++step) {
        const auto up = parent(current.pid);
        // The first process and the kernel's threads are nobody's helpers' owners.
        if (!up || *up <= 1 || *up == current.pid) break;
        const auto upProgram = this->program(*up);
        if (!upProgram) break;
        if (*upProgram != current.program && !isKnownHelper(current.program)) break;
        current = OwningProcess{*up, *upProgram};
    }
    return current;
}

} // namespace qc
