#include "adapters/qt/RenderToPng.h"

#include "adapters/qt/QtHost.h"
#include "adapters/qt/QtRunLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace qc {

namespace {

// A component whose body is a fixed tree.
class StaticView final : public Component {
public:
    explicit StaticView(Node tree) : tree_(std::move(tree)) {}
    Node body() override { return tree_; }

private:
    Node tree_;
};

int heightAt(QWidget& widget, int width) {
    if (widget.hasHeightForWidth()) return std::max(1, widget.heightForWidth(width));
    return std::max(1, widget.sizeHint().height());
}

} // namespace

void settleWidgets() {
    // A few rounds: laying out one level can ask for another round one level up.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QImage grabWidget(QWidget& widget, int width, double scale) {
    if (!widget.isVisible()) {
        widget.setAttribute(Qt::WA_DontShowOnScreen, true);
        widget.show();
    }
    settleWidgets();
    widget.resize(width, heightAt(widget, width));
    settleWidgets();
    // Wrapped text may have changed the height the width calls for.
    widget.resize(width, heightAt(widget, width));
    if (widget.layout()) widget.layout()->activate();
    settleWidgets();

    const QSize pixels(static_cast<int>(std::lround(widget.width() * scale)),
                       static_cast<int>(std::lround(widget.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    return image;
}

QImage renderToImage(Component& root, RunLoop& runLoop, int width, const RenderOptions& options) {
    QtHost host(runLoop, options.appearance);
    host.show(root);
    QImage image = grabWidget(*host.widget(), width, options.scale);
    host.hide();
    return image;
}

bool renderToPng(Component& root, RunLoop& runLoop, const std::string& path, int width,
                 const RenderOptions& options) {
    const QImage image = renderToImage(root, runLoop, width, options);
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

QImage renderToImage(const Node& tree, int width, const RenderOptions& options) {
    // Nothing here asks for a later turn except components in the tree; a Qt run loop serves them.
    QtRunLoop runLoop;
    StaticView view(tree);
    return renderToImage(view, runLoop, width, options);
}

bool renderToPng(const Node& tree, const std::string& path, int width, const RenderOptions& options) {
    const QImage image = renderToImage(tree, width, options);
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

} // namespace qc
