#include "adapters/qt/QtWebView.h"

#include "adapters/qt/QtWebViewPage.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace qc {

namespace {
// How long before the request's time-out a view still waiting for the engine's check offers the browser.
constexpr double kEngineWaitMarginSeconds = 2;
} // namespace

QtWebView::QtWebView(QWidget* parent)
    : QWidget(parent), timeout_(new QTimer(this)), engineWait_(new QTimer(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] {
        // Stopping reports nothing more of this load: the time-out is its end.
        if (page_) page_->stopForTimeout();
        reportFailed(WebLoadFailure::failed);
    });
    engineWait_->setSingleShot(true);
    connect(engineWait_, &QTimer::timeout, this, &QtWebView::stopWaitingForEngine);
}

QtWebView::~QtWebView() = default;

void QtWebView::setDelegate(WebViewDelegate delegate) {
    delegate_ = std::move(delegate);
}

void QtWebView::load(const WebRequest& request) {
    request_ = request;
    timeout_->start(std::chrono::milliseconds(static_cast<long long>(request.timeoutSeconds * 1000)));
    if (page_) {
        page_->load(request);
    } else if (!hasLoaded_) {
        // The first load decides what shows the page; a load while that is being decided waits with it.
        QPointer<QtWebView> self(this);
        Page::whenEngineKnown(*this, [self](std::unique_ptr<Page> engine) {
            if (!self || self->page_) return;
            self->engineWait_->stop();
            self->page_ = engine ? std::move(engine) : Page::makeFallback(*self);
            self->placePage();
        });
        // The check may take long on a busy machine, or never end: the page's owner hears of a page (the
        // offer of the browser) a moment before the request's time-out, which it may keep as its own
        // deadline. A later view finds the engine that the check found meanwhile.
        if (!page_) {
            const double wait =
                std::max(request.timeoutSeconds / 2, request.timeoutSeconds - kEngineWaitMarginSeconds);
            engineWait_->start(std::chrono::milliseconds(static_cast<long long>(wait * 1000)));
        }
    }
    hasLoaded_ = true;
}

void QtWebView::stopWaitingForEngine() {
    if (page_) return;
    std::fprintf(stderr, "quietcurtain: the web engine's check did not end in time; the page offers to open "
                         "in the browser instead.\n");
    page_ = Page::makeFallback(*this);
    placePage();
}

void QtWebView::placePage() {
    layout()->addWidget(page_->widget());
    page_->load(request_);
}

void QtWebView::engineEnded() {
    // Called from inside the engine's own signal: its view is let go on a later turn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!page_) return;
            std::unique_ptr<Page> ended = std::exchange(page_, Page::makeFallback(*this));
            layout()->removeWidget(ended->widget());
            std::fprintf(stderr, "quietcurtain: the web engine's process for a page ended; the page offers "
                                 "to open in the browser instead.\n");
            placePage();
        },
        Qt::QueuedConnection);
}

void QtWebView::reportFinished() {
    timeout_->stop();
    if (delegate_.didFinish) delegate_.didFinish();
}

void QtWebView::reportFailed(WebLoadFailure failure) {
    timeout_->stop();
    if (delegate_.didFail) delegate_.didFail(failure);
}

NavigationPolicy QtWebView::decide(const NavigationAction& action) const {
    return delegate_.decidePolicy ? delegate_.decidePolicy(action) : NavigationPolicy::allow;
}

} // namespace qc
