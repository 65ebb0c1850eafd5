#include "adapters/qt/QtWebViewPage.h"

#include <QCoreApplication>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>

namespace qc {

namespace {

std::atomic<bool> prepared{false};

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

// Puts every navigation to the view's delegate before the engine makes it.
class PolicyPage final : public QWebEnginePage {
public:
    PolicyPage(QtWebView& view, QObject* parent) : QWebEnginePage(parent), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        NavigationAction action;
        if (url.isValid() && !url.isEmpty()) action.url = url.toString(QUrl::FullyEncoded).toStdString();
        action.type = navigationType(type);
        action.mainFrame = isMainFrame;
        return view_.decide(action) == NavigationPolicy::allow;
    }

private:
    QtWebView& view_;
};

class EnginePage final : public QtWebView::Page {
public:
    explicit EnginePage(QtWebView& view) : engine_(new QWebEngineView) {
        auto* page = new PolicyPage(view, engine_);
        engine_->setPage(page);
        // Scrolling beyond the page's edges shows what lies behind the view.
        page->setBackgroundColor(Qt::transparent);
        QObject::connect(page, &QWebEnginePage::loadingChanged, engine_,
                         [this, &view](const QWebEngineLoadingInfo& info) {
                             switch (info.status()) {
                             case QWebEngineLoadingInfo::LoadSucceededStatus:
                                 view.reportFinished();
                                 break;
                             case QWebEngineLoadingInfo::LoadStoppedStatus:
                                 if (!stoppedForTimeout_) view.reportFailed(WebLoadFailure::cancelled);
                                 stoppedForTimeout_ = false;
                                 break;
                             case QWebEngineLoadingInfo::LoadFailedStatus:
                                 // A navigation refused or replaced ends as an aborted load.
                                 view.reportFailed(info.errorCode() == -3 ? WebLoadFailure::cancelled
                                                                          : WebLoadFailure::failed);
                                 break;
                             case QWebEngineLoadingInfo::LoadStartedStatus:
                                 break;
                             }
                         });
    }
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
    QWebEngineView* engine_;
    bool stoppedForTimeout_ = false;
};

} // namespace

bool QtWebView::hasEngine() {
    return true;
}

void QtWebView::prepareEngine() {
    // The engine shares its graphics contexts with the application's; Qt wants this set first.
    if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    showPages(true);
}

void QtWebView::showPages(bool on) {
    prepared = on;
}

bool QtWebView::showsPages() {
    return prepared;
}

std::unique_ptr<QtWebView::Page> QtWebView::Page::make(QtWebView& view) {
    if (!showsPages()) return makeFallback(view);
    return std::make_unique<EnginePage>(view);
}

} // namespace qc
