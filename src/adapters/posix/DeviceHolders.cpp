/*
 * Walks a process table and compares the target of each descriptor link it can read with the given
 * node paths. Directory entries pass through a name check, then an owner check, and only then is
 * the process's descriptor folder opened and its links read. The result runs parallel to `nodes`,
 * and lookups below the root go through the open directory's descriptor.
 */
#include "adapters/posix/DeviceHolders.h"

#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qc {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// The whole name must parse as a 32-bit number: "412" passes, "self" and "412a" do not.
bool isProcessNumber(const char* name) {
    std::uint32_t value = 0;
    const std::string_view text(name);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

// The descriptor folder of one process, opened relative to the process table (no path is built).
Dir openDescriptors(int procFd, const char* pid) {
    char relative[64];
    const std::size_t length = std::strlen(pid);
    // `sizeof "/fd"` is 4 with its terminator, so a name of up to 60 characters fits.
    if (length + sizeof "/fd" > sizeof relative) return nullptr;
    std::memcpy(relative, pid, length);
    std::memcpy(relative + length, "/fd", sizeof "/fd");
    const int fd = ::openat(procFd, relative, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    Dir dir(::fdopendir(fd));
    // fdopendir takes ownership of the descriptor only when it succeeds.
    if (!dir) ::close(fd);
    return dir;
}

} // namespace

std::optional<std::vector<bool>> findHolders(const std::string& procRoot,
                                             const std::vector<std::string>& nodes, uid_t user,
                                             const std::atomic<bool>* stop) {
    std::vector<bool> held(nodes.size(), false);
    Dir proc(::opendir(procRoot.c_str()));
    if (!proc) return std::nullopt;
    // Comes after the open, so an unreadable table gives nullopt even for an empty list.
    if (nodes.empty()) return held;
    const int procFd = ::dirfd(proc.get());
    std::size_t missing = nodes.size();
    char target[4096];
    while (const dirent* process = ::readdir(proc.get())) {
        if (stop && stop->load(std::memory_order_relaxed)) return std::nullopt;
        if (!isProcessNumber(process->d_name)) continue;
        struct stat info {};
        // Only this user's processes: the others' descriptors are theirs to keep private.
        if (::fstatat(procFd, process->d_name, &info, 0) != 0 || info.st_uid != user) continue;
        Dir descriptors = openDescriptors(procFd, process->d_name);
        if (!descriptors) continue;
        const int folder = ::dirfd(descriptors.get());
        while (const dirent* entry = ::readdir(descriptors.get())) {
            if (entry->d_name[0] == '.') continue;
            const ssize_t length = ::readlinkat(folder, entry->d_name, target, sizeof target);
            // readlinkat cuts a long target without an error, so a full buffer may hold only part
            // of one.
            if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) continue;
            const std::string_view link(target, static_cast<std::size_t>(length));
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                // Skipping held nodes keeps `missing` exact; a path listed twice counts as two and
                // one link settles both.
                if (held[i] || link != nodes[i]) continue;
                held[i] = true;
                if (--missing == 0) return held;
            }
        }
    }
    return held;
}

} // namespace qc
