// A slow disk for tests, loaded into a program with LD_PRELOAD: fsync and fdatasync of anything in the
// folder QC_SLOW_SYNC_FOLDER names, and renames into it, each take QC_SLOW_SYNC_MS milliseconds longer
// (a network home folder, a busy disk). Everything else goes through untouched.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool inFolder(const char* path) {
    const char* folder = std::getenv("QC_SLOW_SYNC_FOLDER");
    if (!folder || !*folder || !path) return false;
    const std::size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0 && (path[length] == '/' || path[length] == '\0');
}

bool descriptorInFolder(int fd) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return inFolder(path);
}

void slowly() {
    const char* ms = std::getenv("QC_SLOW_SYNC_MS");
    const long delay = ms ? std::strtol(ms, nullptr, 10) : 0;
    if (delay <= 0) return;
    timespec left{delay / 1000, (delay % 1000) * 1000000L};
    const int saved = errno;
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
}

template <class F> F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    if (descriptorInFolder(fd)) slowly();
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    if (descriptorInFolder(fd)) slowly();
    return real(fd);
}

int rename(const char* from, const char* to) noexcept {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (inFolder(to)) slowly();
    return real(from, to);
}

} // extern "C"
