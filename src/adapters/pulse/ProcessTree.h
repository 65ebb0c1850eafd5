#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qc {

// A process as the audio system should name it: the application's own process and its program name.
struct OwningProcess {
    std::int32_t pid = -1;
    std::string program;

    bool operator==(const OwningProcess&) const = default;
};

// Parents and program names of processes, read from a /proc tree (a test points it at a fake one).
// Every read may fail: the process ended, or belongs to another user and hides its details.
class ProcessTree {
public:
    explicit ProcessTree(std::string procRoot = "/proc") : root_(std::move(procRoot)) {}

    // The parent's process id from <pid>/stat; absent when unreadable.
    std::optional<std::int32_t> parent(std::int32_t pid) const;
    // The file name of the program the process runs: the name of its executable (<pid>/exe, the name a
    // client library reports for itself), or, where that link cannot be read, the kernel's short command
    // name from <pid>/stat. Absent when neither can be read.
    std::optional<std::string> program(std::int32_t pid) const;

    // The application a process belongs to. Browsers and applications built on them run their audio in
    // helper processes: children that run the same program as their parent, or a known helper program
    // (a web engine's content process) started by the application. Such a process counts as the nearest
    // ancestor that is neither. `program` is the name the process gave for itself; the walk starts only
    // when the process really runs that program (or a known helper), so a name another machine reported,
    // or a process that has ended and whose number was reused, is never walked.
    OwningProcess owner(std::int32_t pid, const std::string& program) const;

    // Programs that only ever run as an application's helper, whatever the application's own program is.
    static bool isKnownHelper(const std::string& program);

private:
    std::string root_;
};

} // namespace qc
