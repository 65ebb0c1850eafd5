// One switch of Privacy Mode on and off with a full session log (100 sessions), on the real defaults
// file in a temporary folder beside 30 or 1000 other keys. Reported beside their floors, measured in the
// same run:
//   main thread: the switch as the main thread pays for it (the file is written in the background),
//                against one in-memory encode of the log;
//   total:       the switch and its write to disk (flush), against encoding the log once and writing
//                one file atomically (temp file, fsync, rename).
// The folder is on /dev/shm when there is one, so that fsync does not drown the store's own work.
//
// Targets: main thread at most 1.2x one encode, total at most 1.5x the floor at both sizes, the 1000-key
// file being five times the floor's bytes; the README's table has the figures last measured and the
// machine's load then. Reads do not look at the disk; the one look per turn is the refresh above.
#include "adapters/posix/FileDefaults.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Json.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path tempFolder() {
    std::error_code ignored;
    fs::path root = fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0
                        ? fs::path("/dev/shm")
                        : fs::temp_directory_path();
    std::string pattern = (root / "qc-switch-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// The application on the simulated desktop, but with the real defaults file.
struct FileApp {
    explicit FileApp(std::int64_t otherKeys)
        : folder(tempFolder()), defaults((folder / "defaults.json").string()) {
        for (std::int64_t i = 0; i < otherKeys; ++i)
            defaults.set("other.key." + std::to_string(i), "value " + std::to_string(i));
        qc::Composition::registerServices(services);
        auto& history = qc::PrivacyHistory::shared();
        while (history.sessions().size() < qc::PrivacyHistory::limit)
            switchOnAndOff();
        defaults.flush(std::chrono::seconds(60));
    }
    ~FileApp() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Each assignment is a turn of the main loop, which ends by taking in other writers' changes to the
    // file (one stat when there are none), as the running program does.
    void switchOnAndOff() {
        auto& state = qc::AppState::shared();
        state.isPrivacyActive = true;
        defaults.refresh();
        sim.runLoop.advance(1);
        state.isPrivacyActive = false;
        defaults.refresh();
    }

    fs::path folder;
    qc::SimPlatform sim;
    qc::FileDefaults defaults;
    // The simulated desktop's ports, with the defaults file in place of the simulated store.
    qc::Platform platform = sim.platformWith({.defaults = &defaults});
    qc::Services services{platform};
};

// The floor's encode: the log as it is stored, encoded once in memory.
qc::Bytes encodeLog() {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& s : qc::PrivacyHistory::shared().sessions())
        array.push_back(*qc::toJson(s));
    return qc::json::encodeBytes(array);
}

void writeAtomically(const fs::path& folder, const qc::Bytes& bytes) {
    const std::string temp = (folder / "floor.tmp").string();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
    ::fsync(fd);
    ::close(fd);
    std::rename(temp.c_str(), (folder / "floor.json").c_str());
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_SwitchOnFileStore(benchmark::State& bench) {
    FileApp app(bench.range(0));
    double mainThread = 0, total = 0, encodeFloor = 0, writeFloor = 0;
    for (auto _ : bench) {
        auto t0 = Clock::now();
        app.switchOnAndOff();
        auto t1 = Clock::now();
        app.defaults.flush(std::chrono::seconds(60));
        auto t2 = Clock::now();
        qc::Bytes log = encodeLog();
        benchmark::DoNotOptimize(log.data());
        auto t3 = Clock::now();
        writeAtomically(app.folder, log);
        auto t4 = Clock::now();
        mainThread += seconds(t1 - t0);
        total += seconds(t2 - t0);
        encodeFloor += seconds(t3 - t2);
        writeFloor += seconds(t4 - t2);
    }
    const double n = static_cast<double>(bench.iterations());
    // The store writes the whole file, the floor only the log: the difference is in the bytes.
    std::error_code ignored;
    bench.counters["file_kb"] =
        static_cast<double>(fs::file_size(app.folder / "defaults.json", ignored)) / 1e3;
    bench.counters["floor_file_kb"] =
        static_cast<double>(fs::file_size(app.folder / "floor.json", ignored)) / 1e3;
    bench.counters["main_us"] = 1e6 * mainThread / n;
    bench.counters["total_us"] = 1e6 * total / n;
    bench.counters["encode_floor_us"] = 1e6 * encodeFloor / n;
    bench.counters["write_floor_us"] = 1e6 * writeFloor / n;
    bench.counters["main_ratio"] = mainThread / encodeFloor; // target at most 1.2
    bench.counters["total_ratio"] = total / writeFloor;      // target at most 1.5
}
BENCHMARK(BM_SwitchOnFileStore)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
