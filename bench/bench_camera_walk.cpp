// The camera check's walk over a process table: which video nodes any process of this user holds open,
// on a fake /proc of 10,000 and 100,000 descriptors where no process holds a camera (the whole table is
// read), against its floor: listing every descriptor once (each process's descriptor folder read and
// each link read, nothing compared). Counters: ratio = walk / floor (processor time, best of
// alternating rounds), walk_us and floor_us, and main_us: how long a detection pass's reads keep the
// calling thread while walks run on the worker threads beside them (the median of 51 passes;
// main_max_us the longest, which on a busy machine includes time other programs had the processor).
#include "adapters/posix/DeviceHolders.h"
#include "adapters/posix/LinuxCameras.h"
#include "adapters/posix/ThreadBackground.h"
#include "platform/sim/SimRunLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDescriptorsPerProcess = 200;

// A fake /sys with two video devices and a /proc of `descriptors` descriptors in processes of 200 each,
// linking to files, sockets and pipes, none to a video node.
struct FakeTable {
    explicit FakeTable(int descriptors) {
        root = fs::temp_directory_path() /
               ("qc-bench-cameras-" + std::to_string(::getpid()) + "-" + std::to_string(descriptors));
        fs::remove_all(root);
        for (const char* node : {"video0", "video1"})
            fs::create_directories(root / "sys" / "class" / "video4linux" / node);
        fs::create_directories(root / "dev");
        for (int pid = 1000, made = 0; made < descriptors; ++pid) {
            const fs::path fd = root / "proc" / std::to_string(pid) / "fd";
            fs::create_directories(fd);
            // Beside every process folder, the files /proc also lists.
            std::ofstream(root / "proc" / std::to_string(pid) / "status").put('\n');
            for (int n = 0; n < kDescriptorsPerProcess && made < descriptors; ++n, ++made) {
                const std::string target = n % 3 == 0   ? "socket:[" + std::to_string(40000 + made) + "]"
                                           : n % 3 == 1 ? "/home/user/.cache/app/file" + std::to_string(n)
                                                        : "pipe:[" + std::to_string(90000 + made) + "]";
                fs::create_symlink(target, fd / std::to_string(n));
            }
        }
        for (const char* other : {"self", "sys", "meminfo"})
            std::ofstream(root / "proc" / other).put('\n');
    }
    ~FakeTable() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string sys() const { return (root / "sys").string(); }
    std::string proc() const { return (root / "proc").string(); }
    std::string dev() const { return (root / "dev").string(); }

    fs::path root;
};

// The floor: every process's descriptor folder read and every link read once.
std::size_t listOnce(const std::string& procRoot) {
    std::size_t links = 0;
    DIR* proc = ::opendir(procRoot.c_str());
    if (!proc) return 0;
    char target[4096];
    while (const dirent* process = ::readdir(proc)) {
        if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
        const int fd = ::openat(::dirfd(proc), (std::string(process->d_name) + "/fd").c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        DIR* descriptors = ::fdopendir(fd);
        if (!descriptors) {
            ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(descriptors)) {
            if (entry->d_name[0] == '.') continue;
            if (::readlinkat(fd, entry->d_name, target, sizeof target) > 0) ++links;
        }
        ::closedir(descriptors);
    }
    ::closedir(proc);
    return links;
}

// Processor time of the calling thread: the machine is shared, and a walk that waits for the disk
// or for another program is not slower for it.
double threadMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

template <class Fn> double bestRound(Fn& fn) {
    std::size_t calls = 0;
    const double start = threadMicroseconds();
    double elapsed = 0;
    while (elapsed < 20000) {
        fn();
        ++calls;
        elapsed = threadMicroseconds() - start;
    }
    return elapsed / static_cast<double>(calls);
}

void BM_CameraWalk(benchmark::State& bench) {
    const FakeTable table(static_cast<int>(bench.range(0)));
    const std::vector<std::string> nodes{table.dev() + "/video0", table.dev() + "/video1"};
    auto walk = [&] { benchmark::DoNotOptimize(qc::findHolders(table.proc(), nodes, ::getuid())); };
    auto floor = [&] { benchmark::DoNotOptimize(listOnce(table.proc())); };
    for (auto _ : bench)
        walk();

    double walkUs = 1e300;
    double floorUs = 1e300;
    for (int round = 0; round < 7; ++round) {
        walkUs = std::min(walkUs, bestRound(walk));
        floorUs = std::min(floorUs, bestRound(floor));
    }
    bench.counters["ratio"] = walkUs / floorUs;
    bench.counters["walk_us"] = walkUs;
    bench.counters["floor_us"] = floorUs;
    bench.counters["links"] = static_cast<double>(listOnce(table.proc()));

    // A detection pass asks about both devices; walks run on the workers meanwhile.
    qc::SimRunLoop mainLoop; // walks post nothing back
    std::vector<double> passesUs;
    {
        qc::ThreadBackground background(mainLoop);
        qc::LinuxCameras cameras(background, table.sys(), table.proc(), table.dev());
        for (int pass = 0; pass < 51; ++pass) {
            const auto start = Clock::now();
            for (qc::CameraId device : {1u, 2u})
                benchmark::DoNotOptimize(cameras.isRunningSomewhere(device));
            passesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    std::sort(passesUs.begin(), passesUs.end());
    bench.counters["main_us"] = passesUs[passesUs.size() / 2];
    bench.counters["main_max_us"] = passesUs.back();
}
BENCHMARK(BM_CameraWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
