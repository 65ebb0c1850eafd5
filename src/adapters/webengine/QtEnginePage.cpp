// The web engine plugin: pages of Qt WebEngine for the program's web views, and the check that the
// engine can start at all, run in a process of its own. Loaded by the program on its first web view
// that shows a page (adapters/qt/QtWebViewLoader.cpp), never linked.
#include "adapters/qt/WebEnginePlugin.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

namespace qc {

namespace {

NavigationType navigationType(QWebEnginePage::NavigationType type) {
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return NavigationType::linkActivated;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return NavigationType::formSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return NavigationType::backForward;
    case QWebEnginePage::NavigationTypeReload:
        return NavigationType::reload;
    default:
        // Typed addresses, redirects, script: navigations the page makes of itself.
        return NavigationType::other;
    }
}

// Puts every navigation to the owner before the engine makes it.
class PolicyPage final : public QWebEnginePage {
public:
    PolicyPage(EnginePageOwner& owner, QObject* parent) : QWebEnginePage(parent), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        NavigationAction action;
        if (url.isValid() && !url.isEmpty()) action.url = url.toString(QUrl::FullyEncoded).toStdString();
        action.type = navigationType(type);
        action.mainFrame = isMainFrame;
        return owner_.decide(action) == NavigationPolicy::allow;
    }

private:
    EnginePageOwner& owner_;
};

class QtEnginePage final : public EnginePage {
public:
    explicit QtEnginePage(EnginePageOwner& owner) : engine_(new QWebEngineView) {
        auto* page = new PolicyPage(owner, engine_);
        engine_->setPage(page);
        // Scrolling beyond the page's edges shows what lies behind the view.
        page->setBackgroundColor(Qt::transparent);
        QObject::connect(page, &QWebEnginePage::loadingChanged, engine_,
                         [this, &owner](const QWebEngineLoadingInfo& info) {
                             switch (info.status()) {
                             case QWebEngineLoadingInfo::LoadSucceededStatus:
                                 owner.finished();
                                 presentAgain();
                                 break;
                             case QWebEngineLoadingInfo::LoadStoppedStatus:
                                 if (!stoppedForTimeout_) owner.failed(WebLoadFailure::cancelled);
                                 stoppedForTimeout_ = false;
                                 break;
                             case QWebEngineLoadingInfo::LoadFailedStatus:
                                 // A navigation refused or replaced ends as an aborted load.
                                 owner.failed(info.errorCode() == -3 ? WebLoadFailure::cancelled
                                                                     : WebLoadFailure::failed);
                                 break;
                             case QWebEngineLoadingInfo::LoadStartedStatus:
                                 break;
                             }
                         });
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, engine_,
                         [&owner](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             if (status != QWebEnginePage::NormalTerminationStatus) owner.engineEnded();
                         });
    }
    QtEnginePage(const QtEnginePage&) = delete;
    QtEnginePage& operator=(const QtEnginePage&) = delete;
    ~QtEnginePage() override { delete engine_; }
    QWidget* widget() override { return engine_; }
    void load(const WebRequest& request) override {
        // The engine revalidates what it has cached before using it, as a plain load does.
        engine_->load(QUrl(QString::fromStdString(request.url)));
    }
    void stopForTimeout() override {
        stoppedForTimeout_ = true;
        engine_->stop();
    }

private:
    // Drawing in software, the engine's first frame of a page can stay off screen until something
    // moves over the view. A page that has loaded is drawn again, at the size it has, once its frames
    // have had time to arrive.
    void presentAgain() {
        QTimer::singleShot(300, engine_, [view = engine_] {
            const QSize size = view->size();
            view->resize(size + QSize(0, 1));
            view->resize(size);
        });
    }

    QWebEngineView* engine_;
    bool stoppedForTimeout_ = false;
};

} // namespace

} // namespace qc

extern "C" Q_DECL_EXPORT qc::EnginePage* qc_make_engine_page(qc::EnginePageOwner* owner) {
    return new qc::QtEnginePage(*owner);
}

extern "C" Q_DECL_EXPORT int qc_check_engine(int argc, char** argv) {
    // Only this process's own engine, which draws nothing, shares graphics contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // What the check says is why the engine could not start, not how it set up its graphics.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication app(argc, argv);
    // Off the record: the check leaves nothing on disk.
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    int status = 3; // no answer in time
    QObject::connect(&page, &QWebEnginePage::loadFinished, &app, [&status](bool ok) {
        status = ok ? 0 : 4;
        QCoreApplication::quit();
    });
    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated, &app, [&status] {
        status = 5;
        QCoreApplication::quit();
    });
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    page.setHtml(QStringLiteral("<!doctype html><title>check</title>"));
    QApplication::exec();
    if (status != 0) std::fprintf(stderr, "the web engine did not load an empty page (%d)\n", status);
    return status;
}
