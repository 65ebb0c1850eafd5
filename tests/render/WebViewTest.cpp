#include "adapters/qt/QtWebView.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qc {
namespace {

// Runs the event loop until done() holds or the deadline passes (a real engine works in real time).
bool runUntil(const std::function<bool()>& done, int deadlineMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < deadlineMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

struct Recorder {
    std::vector<NavigationAction> asked;
    int finished = 0;
    std::vector<WebLoadFailure> failures;

    WebViewDelegate delegate() {
        return WebViewDelegate{[this](const NavigationAction& action) {
                                   asked.push_back(action);
                                   return action.type == NavigationType::linkActivated
                                              ? NavigationPolicy::cancel
                                              : NavigationPolicy::allow;
                               },
                               [this] { ++finished; }, [this](WebLoadFailure f) { failures.push_back(f); }};
    }
};

// Web views of this process show pages while it lives.
struct ShowingPages {
    ShowingPages() {
        // The engine's sandbox refuses to start for root, as tests in containers run; the page is the
        // test's own, from a loopback server.
        if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QtWebView::showPages(true);
    }
    ~ShowingPages() { QtWebView::showPages(false); }
};

// The button of the message that stands in for the page; none while the page shows.
QAbstractButton* openInBrowser(QtWebView& view) {
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Open in Browser") && !button->isHidden()) return button;
    return nullptr;
}

TEST(QtWebView, WithoutTheEngineItOffersToOpenThePageInTheBrowser) {
    Recorder recorder;
    QtWebView view;
    view.setDelegate(recorder.delegate());
    view.load(WebRequest{"https://example.com/apps.html", CachePolicy::reloadRevalidatingCacheData, 12});
    ASSERT_TRUE(runUntil([&] { return recorder.finished == 1; }, 5000));
    auto* open = view.findChild<QAbstractButton*>();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Open in Browser"));
    open->click();
    ASSERT_EQ(recorder.asked.size(), 1u);
    EXPECT_EQ(recorder.asked[0],
              (NavigationAction{"https://example.com/apps.html", NavigationType::linkActivated, true}));
    EXPECT_TRUE(recorder.failures.empty());
}

TEST(QtWebView, TheEngineLoadsALoopbackPageAndPutsItsLinkClickToTheDelegate) {
    if (!QtWebView::hasEngine()) GTEST_SKIP() << "this build has no Qt WebEngine";
    httplib::Server server;
    int served = 0;
    server.Get("/apps.html", [&](const httplib::Request&, httplib::Response& response) {
        ++served;
        // The page clicks its own link a moment after it has loaded, as the user would.
        response.set_content("<html><body><a id='l' href='https://example.com/other'>Other</a>"
                             "<script>window.onload=function(){setTimeout(function(){"
                             "document.getElementById('l').click();},100);}</script>"
                             "</body></html>",
                             "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listening([&] { server.listen_after_bind(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/apps.html";

    Recorder recorder;
    {
        ShowingPages showing;
        QtWebView view;
        view.resize(400, 300);
        view.setDelegate(recorder.delegate());
        view.load(WebRequest{url, CachePolicy::reloadRevalidatingCacheData, 20});
        view.show();
        const auto clicked = [&] {
            for (const auto& a : recorder.asked)
                if (a.type == NavigationType::linkActivated) return true;
            return false;
        };
        const bool settled = runUntil(
            [&] {
                const bool failed = std::any_of(recorder.failures.begin(), recorder.failures.end(),
                                                [](WebLoadFailure f) { return f == WebLoadFailure::failed; });
                return failed || (clicked() && recorder.finished > 0);
            },
            30000);
        server.stop();
        listening.join();
        if (!settled && served == 0) {
            GTEST_SKIP()
                << "the engine could not start here (offscreen, no graphics), so the page never loaded";
        }
    }
    ASSERT_FALSE(recorder.asked.empty());
    EXPECT_EQ(recorder.asked.front().url, url);
    EXPECT_NE(recorder.asked.front().type, NavigationType::linkActivated);
    EXPECT_EQ(recorder.finished, 1);
    EXPECT_EQ(recorder.asked.back(),
              (NavigationAction{"https://example.com/other", NavigationType::linkActivated, true}));
    // The refused link does not count as a failed page.
    for (WebLoadFailure f : recorder.failures)
        EXPECT_EQ(f, WebLoadFailure::cancelled);
}

TEST(QtWebView, APageThatNeverAnswersFailsAtTheRequestTimeOut) {
    if (!QtWebView::hasEngine()) GTEST_SKIP() << "this build has no Qt WebEngine";
    httplib::Server server;
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::atomic<int> asked{0};
    // Holds every request until the test ends, as a server that went silent.
    server.Get("/apps.html", [&](const httplib::Request&, httplib::Response&) {
        ++asked;
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return done; });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listening([&] { server.listen_after_bind(); });

    Recorder recorder;
    {
        ShowingPages showing;
        {
            // The engine is checked and loaded on the first page; the time-out below is the page's alone.
            Recorder first;
            QtWebView blank;
            blank.setDelegate(first.delegate());
            blank.load(WebRequest{"about:blank", CachePolicy::useProtocol, 60});
            runUntil([&] { return !first.failures.empty() || first.finished > 0; }, 60000);
        }
        QtWebView view;
        view.setDelegate(recorder.delegate());
        view.load(WebRequest{"http://127.0.0.1:" + std::to_string(port) + "/apps.html",
                             CachePolicy::reloadRevalidatingCacheData, 1});
        runUntil([&] { return !recorder.failures.empty() || recorder.finished > 0; }, 20000);
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    released.notify_all();
    server.stop();
    listening.join();
    if (asked == 0) GTEST_SKIP() << "the engine could not start here, so the page was never asked for";
    EXPECT_EQ(recorder.finished, 0);
    EXPECT_EQ(recorder.failures, std::vector<WebLoadFailure>{WebLoadFailure::failed});
}

// Where the engine cannot start, the view shows the message with "Open in Browser" and the process goes
// on: the engine is only ever started in the check's own process, which takes the end.
TEST(QtWebView, WhereTheEngineCannotStartThePageOffersTheBrowser) {
    if (!QtWebView::hasEngine()) GTEST_SKIP() << "this build has no Qt WebEngine";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qc-webengine-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A plugin file that is no library, with the real check beside it.
    std::ofstream(dir / "libquietcurtain-webengine.so") << "not a library";
    fs::create_symlink(QC_WEB_ENGINE_CHECK, dir / "quietcurtain-webengine-check");
    struct Case {
        const char* what;
        std::string plugin;
        bool sandboxOff;
        const char* variable; // set for this case only, if any
        std::string value;
    };
    const std::vector<Case> cases{
        {"the plugin is missing", (dir / "missing" / "libquietcurtain-webengine.so").string(), true, nullptr,
         ""},
        {"the plugin is no library", (dir / "libquietcurtain-webengine.so").string(), true, nullptr, ""},
        {"as root with the sandbox on", QC_WEB_ENGINE_PLUGIN, false, nullptr, ""},
        {"its resources are missing", QC_WEB_ENGINE_PLUGIN, true, "QTWEBENGINE_RESOURCES_PATH", dir.string()},
        {"its helper program is missing", QC_WEB_ENGINE_PLUGIN, true, "QTWEBENGINEPROCESS_PATH",
         (dir / "missing").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.sandboxOff && ::geteuid() != 0) continue; // only root meets the sandbox's refusal
        ShowingPages showing;
        if (!c.sandboxOff) qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        if (c.variable) qputenv(c.variable, QByteArray::fromStdString(c.value));
        struct Unset {
            const char* variable;
            ~Unset() {
                if (variable) qunsetenv(variable);
            }
        } unset{c.variable};
        QtWebView::useEnginePlugin(c.plugin);
        Recorder recorder;
        QtWebView view;
        view.setDelegate(recorder.delegate());
        view.load(WebRequest{"https://example.com/apps.html", CachePolicy::reloadRevalidatingCacheData, 60});
        ASSERT_TRUE(runUntil([&] { return recorder.finished == 1; }, 60000));
        QAbstractButton* open = openInBrowser(view);
        ASSERT_NE(open, nullptr);
        open->click();
        EXPECT_EQ(recorder.asked, (std::vector<NavigationAction>{{"https://example.com/apps.html",
                                                                  NavigationType::linkActivated, true}}));
        EXPECT_TRUE(recorder.failures.empty());
    }
    QtWebView::useEnginePlugin({});
    fs::remove_all(dir);
}

// The peak of this process's resident memory since the last reset, in bytes; resetting it where the
// system allows (else the peak since the start).
std::size_t peakResidentBytes(bool reset) {
    if (reset) std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// A check of the engine that never ends, or one that writes without end on its standard error: the view
// offers the browser before the page's own time-out, and what the check wrote is not all kept.
TEST(QtWebView, ACheckThatHangsOrFloodsItsErrorsEndsInTheOfferOfTheBrowser) {
    if (!QtWebView::hasEngine()) GTEST_SKIP() << "this build has no Qt WebEngine, so nothing is checked";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qc-webcheck-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "libquietcurtain-webengine.so") << "the check decides before this is loaded";
    struct Case {
        const char* what;
        std::string script;
        double timeoutSeconds;
    };
    const std::vector<Case> cases{
        {"the check never ends", "exec sleep 300", 2},
        {"the check writes 300 MB of errors",
         "head -c 300000000 /dev/zero >&2; echo the engine failed >&2; exit 1", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path check = dir / "quietcurtain-webengine-check";
        std::ofstream(check) << "#!/bin/sh\n" << c.script << "\n";
        fs::permissions(check, fs::perms::owner_all);
        ShowingPages showing;
        QtWebView::useEnginePlugin((dir / "libquietcurtain-webengine.so").string());
        const std::size_t before = peakResidentBytes(true);
        Recorder recorder;
        QtWebView view;
        view.setDelegate(recorder.delegate());
        view.load(WebRequest{"https://example.com/apps.html", CachePolicy::reloadRevalidatingCacheData,
                             c.timeoutSeconds});
        ASSERT_TRUE(runUntil([&] { return recorder.finished > 0 || !recorder.failures.empty(); }, 60000));
        EXPECT_EQ(recorder.finished, 1);
        EXPECT_TRUE(recorder.failures.empty()) << "the page's owner hears of no failure";
        EXPECT_NE(openInBrowser(view), nullptr);
        EXPECT_LT(peakResidentBytes(false), before + (64u << 20)) << "the check's errors are not all kept";
        QtWebView::endCheck();
    }
    QtWebView::useEnginePlugin({});
    fs::remove_all(dir);
}

} // namespace
} // namespace qc
