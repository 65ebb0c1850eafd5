// The stored defaults file: one write of a large store against one encode of the same document (the
// least work a write needs), and one change on a small store against one on a large store.
//
// The folder is on /dev/shm when there is one: there fsync costs nothing, so the figures are the
// store's own work and not the disk's (on this machine's ext4 a write with its two fsyncs takes ~12 ms
// whatever its size).
#include "adapters/posix/FileDefaults.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kWait{60};

class Folder {
public:
    Folder() {
        std::error_code ignored;
        fs::path root = fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0
                            ? fs::path("/dev/shm")
                            : fs::temp_directory_path();
        std::string pattern = (root / "qc-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    bool onMemory() const { return path_.string().rfind("/dev/shm", 0) == 0; }

private:
    fs::path path_;
};

// A store's worth of values of every scalar kind, as settings are.
qc::DefaultsValue valueFor(std::int64_t i) {
    switch (i % 4) {
    case 0:
        return i;
    case 1:
        return static_cast<double>(i) + 0.25;
    case 2:
        return "value " + std::to_string(i);
    default:
        return i % 8 == 3;
    }
}

std::string keyFor(std::int64_t i) {
    return "key." + std::to_string(i);
}

void fill(qc::FileDefaults& store, std::int64_t keys) {
    for (std::int64_t i = 0; i < keys; ++i)
        store.set(keyFor(i), valueFor(i));
    store.flush(kWait);
}

nlohmann::json documentOf(std::int64_t keys) {
    nlohmann::json doc = nlohmann::json::object();
    for (std::int64_t i = 0; i < keys; ++i)
        std::visit([&doc, i](const auto& v) { doc[keyFor(i)] = v; }, valueFor(i));
    return doc;
}

// The best of a few runs of `job`, in seconds.
template <class Job> double bestSeconds(int runs, Job&& job) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        job();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void report(benchmark::State& state, double seconds, double floor, const Folder& folder) {
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["write_ms"] = seconds * 1e3;
    state.counters["ratio"] = seconds / floor;
    state.counters["on_memory_fs"] = folder.onMemory() ? 1 : 0;
}

// One change written to a store of N keys (the file unchanged by others since it was last read), against
// one nlohmann encode of the same document.
void BM_WriteOfAStore(benchmark::State& state) {
    const auto keys = state.range(0);
    Folder folder;
    qc::FileDefaults store(folder.file("defaults.json"));
    fill(store, keys);
    const nlohmann::json doc = documentOf(keys);
    const double floor = bestSeconds(5, [&] { benchmark::DoNotOptimize(doc.dump()); });
    std::int64_t n = 0;
    double total = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        store.set("changed", ++n);
        if (!store.flush(kWait)) state.SkipWithError("the write failed");
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    report(state, total / static_cast<double>(n), floor, folder);
}
BENCHMARK(BM_WriteOfAStore)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same when another writer changed the file in between, so each write reads, parses and merges it
// first: two stores on one file, writing in turn.
void BM_WriteOfAStoreChangedByAnother(benchmark::State& state) {
    const auto keys = state.range(0);
    Folder folder;
    qc::FileDefaults store(folder.file("defaults.json"));
    qc::FileDefaults other(folder.file("defaults.json"));
    fill(store, keys);
    const nlohmann::json doc = documentOf(keys);
    const double floor = bestSeconds(5, [&] { benchmark::DoNotOptimize(doc.dump()); });
    // What this write cannot do without: read the document once and encode it once.
    const std::string text = doc.dump(2);
    const double parseAndEncode =
        bestSeconds(5, [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text).dump()); });
    std::int64_t n = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        other.set("other", n);
        other.flush(kWait);
        state.ResumeTiming();
        auto start = Clock::now();
        store.set("changed", ++n);
        if (!store.flush(kWait)) state.SkipWithError("the write failed");
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    report(state, total / static_cast<double>(n), floor, folder);
    state.counters["parse_and_encode_ms"] = parseAndEncode * 1e3;
    state.counters["ratio_to_parse_and_encode"] = total / static_cast<double>(n) / parseAndEncode;
}
BENCHMARK(BM_WriteOfAStoreChangedByAnother)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One `set` (what the caller waits for; the write follows on the store's thread) and one set with its
// write, on a store of 1000 keys against the same on a store of 30.
void BM_SetOnALargeStoreAgainstASmallOne(benchmark::State& state) {
    Folder folder;
    qc::FileDefaults small(folder.file("small.json"));
    qc::FileDefaults large(folder.file("large.json"));
    fill(small, 30);
    fill(large, 1000);
    constexpr int kSets = 2000;
    auto sets = [](qc::FileDefaults& store) {
        return bestSeconds(5,
                           [&] {
                               for (std::int64_t i = 0; i < kSets; ++i)
                                   store.set(keyFor(i % 30), i);
                           }) /
               kSets;
    };
    auto writes = [](qc::FileDefaults& store) {
        return bestSeconds(50, [&] {
            store.set("changed", std::int64_t{1});
            store.flush(kWait);
        });
    };
    double smallSet = 0, largeSet = 0, smallWrite = 0, largeWrite = 0;
    for (auto _ : state) {
        smallSet = sets(small);
        largeSet = sets(large);
        smallWrite = writes(small);
        largeWrite = writes(large);
    }
    state.counters["set_30_us"] = smallSet * 1e6;
    state.counters["set_1000_us"] = largeSet * 1e6;
    state.counters["set_ratio"] = largeSet / smallSet;
    state.counters["write_30_us"] = smallWrite * 1e6;
    state.counters["write_1000_us"] = largeWrite * 1e6;
    state.counters["write_ratio"] = largeWrite / smallWrite;
    state.counters["on_memory_fs"] = folder.onMemory() ? 1 : 0;
}
BENCHMARK(BM_SetOnALargeStoreAgainstASmallOne)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
