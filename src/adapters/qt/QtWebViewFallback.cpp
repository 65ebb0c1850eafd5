#include "adapters/qt/QtWebViewPage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc {

namespace {

class FallbackPage final : public QtWebView::Page {
public:
    explicit FallbackPage(QtWebView& view) : view_(view), widget_(new QWidget) {
        auto* layout = new QVBoxLayout(widget_);
        layout->addStretch();
        auto* message = new QLabel(QStringLiteral("This page cannot be shown here."));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        layout->addWidget(message);
        auto* open = new QPushButton(QStringLiteral("Open in Browser"));
        layout->addWidget(open, 0, Qt::AlignCenter);
        layout->addStretch();
        // The page's owner decides where links go; the button is one to the page itself.
        QObject::connect(open, &QPushButton::clicked, widget_, [&view] {
            view.decide(NavigationAction{view.request().url, NavigationType::linkActivated, true});
        });
    }
    QWidget* widget() override { return widget_; }
    // What it shows is there at once: the load has finished, on the next turn as a page's would.
    void load(const WebRequest&) override {
        QtWebView* view = &view_;
        QMetaObject::invokeMethod(
            view, [view] { view->reportFinished(); }, Qt::QueuedConnection);
    }
    void stopForTimeout() override {}

private:
    QtWebView& view_;
    QWidget* widget_;
};

} // namespace

std::unique_ptr<QtWebView::Page> QtWebView::Page::makeFallback(QtWebView& view) {
    return std::make_unique<FallbackPage>(view);
}

} // namespace qc
