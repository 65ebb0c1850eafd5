// The clipboard classifier on typical and worst-case texts of 1 KB, 64 KB, 100,000 and 1,000,000 UTF-16 code
// units, in bytes of UTF-8 per second. Beside it, its floor: the least work any judgement by characters
// needs, the text converted to UTF-16 once and walked once by ICU's character BreakIterator.
// counters["ratio"] is the classifier's time over the floor's, both measured in the same run on the same
// text.
//
// BM_ClassifyGrowth: the classifier on 10,000,000 units of each shape beside the same on 1,000,000 units,
// timed in turn in each iteration: texts over the limit are judged by a bounded head and tail, so the
// ratio (10M over 1M) stays near 1 for most shapes and must stay within 11 (linear) for all; floor_us is
// the 1M figure.
#include "protections/ClipboardSensitivity.h"

#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Shape {
    const char* name;
    std::string piece; // repeated to the size
};

// Typical clipboard contents, and those that make a backtracking search or a naive cluster walk slow.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"prose", "The quarterly report is due on 12 March; please send comments to the team. "},
        {"prose-cjk", "\u5B63\u5EA6\u62A5\u544A\u5C06\u4E8E\u4E09\u6708\u5341\u4E8C\u65E5\u5230\u671F\u3002"},
        {"eyJ-without-dots", "eyJ"},
        {"emoji", "\U0001F600"},
        {"base64-run", "aB3dE5gH7jK9mN1pQ2sT4vW6yZ8bC0eF1hI2+/"},
        {"digits-with-spaces", "4111 1111 1111 1112 "},
    };
    return all;
}

// The shape repeated to exactly `units` UTF-16 code units, as UTF-8.
std::string textOf(const Shape& shape, std::size_t units) {
    const icu::UnicodeString piece = icu::UnicodeString::fromUTF8(shape.piece);
    icu::UnicodeString text;
    while (static_cast<std::size_t>(text.length()) < units)
        text += piece;
    text.truncate(static_cast<int32_t>(units));
    std::string utf8;
    return text.toUTF8String(utf8);
}

// One pass of the floor over the text; returns the number of clusters so it is not optimised away.
std::size_t floorPass(icu::BreakIterator& breaks, const std::string& text) {
    const icu::UnicodeString utf16 = icu::UnicodeString::fromUTF8(text);
    breaks.setText(utf16);
    std::size_t clusters = 0;
    for (int32_t p = breaks.first(); p != icu::BreakIterator::DONE; p = breaks.next())
        ++clusters;
    return clusters;
}

std::unique_ptr<icu::BreakIterator> characterBreaks() {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::BreakIterator>(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
}

// Seconds per floor pass: the best of several timed batches of at least 20 ms each.
double floorSeconds(const std::string& text) {
    const auto breaks = characterBreaks();
    double best = 1e9;
    for (int batch = 0; batch < 5; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t passes = 0;
        double elapsed = 0;
        do {
            benchmark::DoNotOptimize(floorPass(*breaks, text));
            ++passes;
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (elapsed < 0.02);
        best = std::min(best, elapsed / static_cast<double>(passes));
    }
    return best;
}

void BM_Classify(benchmark::State& state, const Shape& shape) {
    const std::string text = textOf(shape, static_cast<std::size_t>(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(qc::ClipboardSensitivity::classify(text));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / floorSeconds(text);
}

double secondsToClassify(const std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(qc::ClipboardSensitivity::classify(text));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ClassifyGrowth(benchmark::State& state, const Shape& shape) {
    const std::string small = textOf(shape, 1'000'000);
    const std::string large = textOf(shape, 10'000'000);
    double smallSeconds = 0;
    double largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += secondsToClassify(small);
        const double seconds = secondsToClassify(large);
        largeSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * large.size()));
    state.counters["floor_us"] = smallSeconds / static_cast<double>(state.iterations()) * 1e6;
    state.counters["ratio"] = largeSeconds / smallSeconds;
}

void BM_GraphemeFloor(benchmark::State& state, const Shape& shape) {
    const std::string text = textOf(shape, static_cast<std::size_t>(state.range(0)));
    const auto breaks = characterBreaks();
    for (auto _ : state)
        benchmark::DoNotOptimize(floorPass(*breaks, text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

const bool registered = [] {
    for (const Shape& shape : shapes()) {
        for (const auto& [name, function] :
             {std::pair{"BM_Classify/", &BM_Classify}, std::pair{"BM_GraphemeFloor/", &BM_GraphemeFloor}}) {
            auto* bench =
                benchmark::RegisterBenchmark((std::string(name) + shape.name).c_str(), function, shape);
            bench->ArgName("units")->Arg(1024)->Arg(65536)->Arg(100'000)->Arg(1'000'000);
            // A million emoji are two million code units: the text is judged by its head and tail.
            if (std::string_view(shape.name) == "emoji") bench->Arg(2'000'000);
            bench->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark((std::string("BM_ClassifyGrowth/") + shape.name).c_str(),
                                     &BM_ClassifyGrowth, shape)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
