#include "adapters/qt/QtWebViewPage.h"

// A build without Qt WebEngine: every web view offers to open its page in the browser.

namespace qc {

bool QtWebView::hasEngine() {
    return false;
}

void QtWebView::prepareEngine() {}

void QtWebView::showPages(bool) {}

bool QtWebView::showsPages() {
    return false;
}

std::unique_ptr<QtWebView::Page> QtWebView::Page::make(QtWebView& view) {
    return makeFallback(view);
}

} // namespace qc
