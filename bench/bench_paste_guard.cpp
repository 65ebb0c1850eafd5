// A paste key pressed with the paste guard on, in the program as it runs on a real X server (a virtual
// one started here), against clipboard owners that behave and owners that do not: a 50 MB text set
// whole, the same in parts of 256 KB, parts that never end, and an owner that never answers. The owner
// is another client that copies, then presses Control-V through the server. No text holds a secret, so
// every paste passes and is typed again.
//
// What is measured is the main thread: the longest single turn of its event loop from the copy until
// the paste is decided and typed again (stall_ms). Its floor is the program's own longest turn over as
// long with no paste (its periodic passes), measured in the same run; for a text set whole, while
// another client stores as much on the server, which holds up every client's requests meanwhile
// (floor_ms). Counters: stall_ms, floor_ms, ratio = stall over floor (the worst of the rounds);
// plain_paste_ms, the longest turn of a paste of a few plain words the owner hands over at once;
// verdict_ms (how long the key waited for its verdict); and for the texts that are read whole,
// read_here_ms: the same text read and judged on the calling thread, which is what a paste held the
// main thread for when it was judged there.
#include "ClipboardOwner.h"
#include "VirtualDisplay.h"

#include "adapters/x11input/X11Connection.h"
#include "app/Composition.h"
#include "app/desktop/DesktopPlatform.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "protections/ClipboardSanitizer.h"
#include "protections/ClipboardSensitivity.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// No secret: every paste measured passes, and is typed again, as the floor's does.
std::string plainWords() {
    return "some plain words";
}
using Clock = std::chrono::steady_clock;
using Offers = qc::test::ClipboardOwner::Offers;

double millisecondsOf(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The program on the virtual display with Privacy Mode on and the paste guard running, and another
// application that owns the clipboard.
struct GuardedDesktop {
    GuardedDesktop() {
        if (!screen.problem().empty()) {
            problem = "no virtual display: " + screen.problem();
            return;
        }
        home = fs::temp_directory_path() / ("qc-bench-paste-" + std::to_string(::getpid()));
        fs::create_directories(home);
        ::setenv("DISPLAY", screen.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        app = std::make_unique<QApplication>(argc, argv);
        desktop = std::make_unique<qc::DesktopPlatform>((home / "config").string());
        services = std::make_unique<qc::Services>(desktop->platform());
        qc::Composition::registerServices(*services);
        qc::AppState::shared().isPrivacyActive = true;
        QCoreApplication::processEvents();
        guard = &qc::ClipboardSanitizer::shared();
        if (qc::AppState::shared().pasteGuardState() != qc::AppState::PasteGuardState::running) {
            problem = "the paste guard does not run";
            return;
        }
        owner = std::make_unique<qc::test::ClipboardOwner>(screen.display());
        keys = std::make_unique<qc::X11Connection>(desktop->platform().runLoop, screen.display().c_str());
        if (!owner->connected() || !keys->usable()) {
            problem = "the clipboard's owner could not connect";
            return;
        }
        // Privacy Mode's first frames (the desktop cover, the backdrop) and the first paste's first
        // use of everything it touches are not what is measured.
        const auto settle = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < settle) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ::usleep(1000);
        }
        for (int i = 0; i < 2; ++i)
            paste(plainWords(), Offers::utf8, 0);
    }
    ~GuardedDesktop() {
        keys.reset();
        owner.reset();
        services.reset();
        desktop.reset();
        app.reset();
        if (!home.empty()) fs::remove_all(home);
    }

    struct Paste {
        Clock::duration longestTurn{};
        Clock::duration verdict{};
        bool decided = false;
    };

    // The owner copies and presses Control-V; the main loop turns until the guard has decided the key.
    Paste paste(const std::string& text, Offers offers, std::size_t partBytes) {
        Paste result;
        const std::int64_t judgedBefore = guard->classifiedChangeCount();
        const auto start = Clock::now();
        owner->copy(text, offers, partBytes); // how it answers
        owner->copyThenPaste(text, offers, keys->keycodesOf(0xffe3).at(0), keys->keycodesOf('v').at(0));
        const auto giveUp = start + std::chrono::seconds(60);
        while (Clock::now() < giveUp) {
            const auto turn = Clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            result.longestTurn = std::max(result.longestTurn, Clock::now() - turn);
            if (guard->classifiedChangeCount() > judgedBefore && guard->pastesWaiting() == 0) {
                result.decided = true;
                break;
            }
            ::usleep(200); // as a loop waiting for its next event
        }
        result.verdict = Clock::now() - start;
        return result;
    }

    // The main loop's longest turn over `length` with no paste, while `meanwhile` runs on a thread.
    Clock::duration longestTurnFor(Clock::duration length, const std::function<void()>& meanwhile = {}) {
        Clock::duration longest{};
        std::thread other;
        if (meanwhile) other = std::thread(meanwhile);
        const auto end = Clock::now() + length;
        while (Clock::now() < end) {
            const auto turn = Clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, Clock::now() - turn);
            ::usleep(200);
        }
        if (other.joinable()) other.join();
        return longest;
    }

    int argc = 1;
    char name[16] = "bench";
    char* argv[2] = {name, nullptr};
    qc::test::VirtualDisplay screen;
    fs::path home;
    std::string problem;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<qc::DesktopPlatform> desktop;
    std::unique_ptr<qc::Services> services;
    qc::ClipboardSanitizer* guard = nullptr;
    std::unique_ptr<qc::test::ClipboardOwner> owner;
    std::unique_ptr<qc::X11Connection> keys;
};

void BM_PasteGuardMainThread(benchmark::State& bench, Offers offers, std::size_t textBytes,
                             std::size_t partBytes) {
    GuardedDesktop d;
    if (!d.problem.empty()) {
        bench.SkipWithError(d.problem.c_str());
        return;
    }
    const std::string text = std::string(textBytes, 'x') + " " + plainWords();
    Clock::duration stall{}, floor{}, plainStall{}, verdict{};
    bool decided = true;
    for (auto _ : bench) {
        const GuardedDesktop::Paste plain = d.paste(plainWords(), Offers::utf8, 0);
        const GuardedDesktop::Paste hostile = d.paste(text, offers, partBytes);
        decided = decided && hostile.decided && plain.decided;
        stall = std::max(stall, hostile.longestTurn);
        verdict = std::max(verdict, hostile.verdict);
        plainStall = std::max(plainStall, plain.longestTurn);
        // The program's own turns over as long, with no paste; for a text set whole, while the server
        // takes in as much from another client, which holds up whoever asks the server anything.
        const bool whole = offers == Offers::utf8;
        floor = std::max(floor, d.longestTurnFor(hostile.verdict, [&] {
            if (whole) d.owner->storeOnOwnWindow(text);
        }));
    }
    if (!decided) bench.SkipWithError("a paste was never decided");
    bench.counters["stall_ms"] = millisecondsOf(stall);
    bench.counters["floor_ms"] = millisecondsOf(floor);
    bench.counters["ratio"] = millisecondsOf(stall) / std::max(millisecondsOf(floor), 1e-3);
    bench.counters["plain_paste_ms"] = millisecondsOf(plainStall);
    bench.counters["verdict_ms"] = millisecondsOf(verdict);
    if (offers == Offers::utf8 || offers == Offers::utf8InParts) {
        // Read and judged here, as it was on the main thread.
        d.owner->copy(text, offers, partBytes);
        const auto start = Clock::now();
        std::optional<std::string> whole = d.desktop->platform().pasteboard.text();
        benchmark::DoNotOptimize(qc::ClipboardSensitivity::classify(whole ? *whole : std::string()));
        bench.counters["read_here_ms"] = millisecondsOf(Clock::now() - start);
    }
}

constexpr std::size_t k50MB = std::size_t{50} << 20;
BENCHMARK_CAPTURE(BM_PasteGuardMainThread, text_50MB_whole, Offers::utf8, k50MB, 0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PasteGuardMainThread, text_50MB_in_parts, Offers::utf8InParts, k50MB, 256 << 10)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PasteGuardMainThread, endless_parts, Offers::endlessParts, 16, 1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PasteGuardMainThread, silent_owner, Offers::nothing, 16, 0)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
