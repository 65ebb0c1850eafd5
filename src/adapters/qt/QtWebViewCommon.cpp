#include "adapters/qt/QtWebView.h"

#include "adapters/qt/QtWebViewPage.h"

#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace qc {

QtWebView::QtWebView(QWidget* parent) : QWidget(parent), timeout_(new QTimer(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] {
        // Stopping reports nothing more of this load: the time-out is its end.
        if (page_) page_->stopForTimeout();
        reportFailed(WebLoadFailure::failed);
    });
}

QtWebView::~QtWebView() = default;

void QtWebView::setDelegate(WebViewDelegate delegate) {
    delegate_ = std::move(delegate);
}

void QtWebView::load(const WebRequest& request) {
    request_ = request;
    hasLoaded_ = true;
    if (!page_) {
        page_ = Page::make(*this);
        layout()->addWidget(page_->widget());
    }
    timeout_->start(std::chrono::milliseconds(static_cast<long long>(request.timeoutSeconds * 1000)));
    page_->load(request);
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
