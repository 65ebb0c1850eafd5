// Which page a QtWebView shows: the web engine plugin's, loaded into this process on the first view that
// shows a page, once a check in a process of its own has seen the engine start; the fallback where it
// cannot. The engine ends the process it runs in where it cannot run (as root with its sandbox on,
// without its resources), which must never be the program's; the check takes that end instead.
#include "adapters/qt/QtWebViewPage.h"
#include "adapters/qt/WebEnginePlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

// Qt's own setter of the graphics context every other one shares with, which QGuiApplication calls at
// its start where Qt::AA_ShareOpenGLContexts was set before (exported by QtGui, declared only in its
// private headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace qc {

namespace {

#ifdef QC_WEB_ENGINE_PLUGIN
constexpr const char* kBuiltPlugin = QC_WEB_ENGINE_PLUGIN;
#else
constexpr const char* kBuiltPlugin = "";
#endif
constexpr const char* kPluginName = "libquietcurtain-webengine.so";
constexpr const char* kCheckName = "quietcurtain-webengine-check";
// Longer than the engine's own start on a busy machine; the check's own page has a limit below it.
constexpr int kCheckLimitMs = 45000;
// What the check wrote on its standard error is kept to its last part, where the engine's complaint is:
// a check that writes without end must not fill the program's memory.
constexpr qsizetype kCheckSaidBytes = 8192;

struct EngineState {
    enum class Phase { unknown, checking, ready, unavailable };
    Phase phase = Phase::unknown;
    std::string pluginPath; // a test's choice; else found beside the program or in the build
    MakeEnginePage make = nullptr;
    std::vector<std::function<void()>> waiting;
    QPointer<QProcess> check;
    bool showPages = false;
};

EngineState& engine() {
    static EngineState state;
    return state;
}

// The plugin beside the running program (a copy moved with its plugin), else where the build made it.
QString pluginPath() {
    if (!engine().pluginPath.empty()) return QString::fromStdString(engine().pluginPath);
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kPluginName));
    if (QFileInfo::exists(beside)) return beside;
    return QString::fromUtf8(kBuiltPlugin);
}

// The check program lives beside the plugin it checks.
QString checkProgram(const QString& plugin) {
    return QFileInfo(plugin).dir().filePath(QLatin1String(kCheckName));
}

void settle(EngineState::Phase phase, const QString& reason) {
    EngineState& state = engine();
    state.phase = phase;
    if (phase == EngineState::Phase::unavailable) {
        std::fprintf(stderr,
                     "quietcurtain: the web engine cannot start here (%s); web pages offer to open in the "
                     "browser instead.\n",
                     reason.toLocal8Bit().constData());
    }
    for (auto& then : std::exchange(state.waiting, {}))
        then();
}

// The last lines the check wrote (the engine's complaint takes up to three), as the reason it gives;
// bounded, on one line, printable.
QString lastLines(const QByteArray& output) {
    QStringList lines;
    for (const QByteArray& line : output.trimmed().split('\n'))
        if (!line.trimmed().isEmpty()) lines.append(QString::fromLocal8Bit(line.trimmed()));
    QString said = lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(QLatin1Char(' '));
    if (said.size() > 400) said = QStringLiteral("…") + said.right(399);
    for (QChar& c : said)
        if (!c.isPrint()) c = QLatin1Char(' ');
    return said.simplified();
}

// The engine draws in graphics contexts shared with the application's, which Qt makes at its start only
// where asked before; asking then would load the graphics driver into every run. It is made here, once,
// before the engine's libraries load (they look for it as they load).
void shareGraphicsContexts() {
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

void loadPlugin(const QString& path) {
    shareGraphicsContexts();
    // The engine reports how it set up its graphics on every start; a normal run prints nothing. (The
    // environment's QT_LOGGING_RULES still decide over this.)
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QLibrary library(path);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    // Never unloaded: pages of it live as long as their views.
    if (!library.load()) {
        settle(EngineState::Phase::unavailable, library.errorString());
        return;
    }
    engine().make = reinterpret_cast<MakeEnginePage>(library.resolve(kMakeEnginePage));
    if (!engine().make) {
        settle(EngineState::Phase::unavailable, path + QStringLiteral(" is not the web engine plugin"));
        return;
    }
    settle(EngineState::Phase::ready, {});
}

// The engine draws pages in software. Its graphics process would run inside the program (a driver's
// fault would end it), and on a software graphics driver it draws nothing at all; a page of app cards
// needs no more. Set before the check starts, so that the check runs the engine as the program will.
void drawInSoftware() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--disable-gpu")) return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
}

void startCheck() {
    EngineState& state = engine();
    state.phase = EngineState::Phase::checking;
    drawInSoftware();
    const QString plugin = pluginPath();
    if (plugin.isEmpty() || !QFileInfo::exists(plugin)) {
        settle(EngineState::Phase::unavailable, QStringLiteral("its plugin is missing"));
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    state.check = process;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    auto said = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, said] {
        *said += process->readAllStandardError();
        if (said->size() > kCheckSaidBytes) *said = said->right(kCheckSaidBytes);
    });
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, process, [process] { process->kill(); });
    QObject::connect(process, &QProcess::finished, process,
                     [process, plugin, said](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (engine().check != process) return; // a test chose another plugin meanwhile
                         if (status == QProcess::NormalExit && code == 0) {
                             loadPlugin(plugin);
                             return;
                         }
                         *said += process->readAllStandardError();
                         const QString last = lastLines(said->right(kCheckSaidBytes));
                         const QString how = status == QProcess::NormalExit
                                                 ? QStringLiteral("its check ended with status %1").arg(code)
                                                 : QStringLiteral("its check crashed");
                         settle(EngineState::Phase::unavailable, last.isEmpty() ? how : how + ": " + last);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        if (engine().check != process) return;
        settle(EngineState::Phase::unavailable,
               QStringLiteral("its check could not start: ") + process->errorString());
    });
    limit->start(kCheckLimitMs);
    process->start(checkProgram(plugin), {plugin});
}

// The engine's page as the view's Page: what the page says goes to the view.
class EngineBackedPage final : public QtWebView::Page, private EnginePageOwner {
public:
    explicit EngineBackedPage(QtWebView& view) : view_(view), page_(engine().make(this)) {}
    QWidget* widget() override { return page_->widget(); }
    void load(const WebRequest& request) override { page_->load(request); }
    void stopForTimeout() override { page_->stopForTimeout(); }

private:
    NavigationPolicy decide(const NavigationAction& action) override { return view_.decide(action); }
    void finished() override { view_.reportFinished(); }
    void failed(WebLoadFailure failure) override { view_.reportFailed(failure); }
    void engineEnded() override { view_.engineEnded(); }

    QtWebView& view_;
    std::unique_ptr<EnginePage> page_;
};

} // namespace

bool QtWebView::hasEngine() {
    return *kBuiltPlugin != '\0';
}

void QtWebView::showPages(bool on) {
    engine().showPages = on && hasEngine();
}

bool QtWebView::showsPages() {
    return engine().showPages;
}

void QtWebView::endCheck() {
    if (QProcess* check = engine().check) check->kill();
}

void QtWebView::useEnginePlugin(const std::string& path) {
    EngineState& state = engine();
    state.pluginPath = path;
    state.phase = EngineState::Phase::unknown;
    state.make = nullptr;
    state.check = nullptr;
}

void QtWebView::Page::whenEngineKnown(QtWebView& view, std::function<void(std::unique_ptr<Page>)> then) {
    QPointer<QtWebView> self(&view);
    auto decided = [self, then = std::move(then)] {
        // A view that stopped waiting shows its page already.
        if (!self || self->page_) return;
        if (engine().phase == EngineState::Phase::ready && showsPages())
            then(std::make_unique<EngineBackedPage>(*self));
        else
            then(nullptr);
    };
    EngineState& state = engine();
    if (!showsPages() || state.phase == EngineState::Phase::ready ||
        state.phase == EngineState::Phase::unavailable) {
        decided();
        return;
    }
    state.waiting.push_back(std::move(decided));
    if (state.phase == EngineState::Phase::unknown) startCheck();
}

} // namespace qc
