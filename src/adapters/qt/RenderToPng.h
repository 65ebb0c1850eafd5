#pragma once

#include "adapters/qt/QtPaint.h"
#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/RunLoop.h"

#include <QImage>
#include <string>

class QWidget;

namespace qc {

struct RenderOptions {
    Appearance appearance = Appearance::light;
    // Device pixels per point: 2 draws a picture twice as large and as sharp, laid out the same.
    double scale = 1;
};

// Pictures of views, drawn offscreen (QT_QPA_PLATFORM=offscreen works; a QApplication must exist).
// The view is laid out at width points, as tall as it asks to be at that width (a view with a maximum
// height stops there), on the window background colour.

// A component shown in a Qt host over runLoop: evaluated, appeared, drawn; hidden again afterwards.
QImage renderToImage(Component& root, RunLoop& runLoop, int width, const RenderOptions& options = {});
bool renderToPng(Component& root, RunLoop& runLoop, const std::string& path, int width,
                 const RenderOptions& options = {});

// A tree, as a component whose body it is (so that components embedded in it are evaluated too).
QImage renderToImage(const Node& tree, int width, const RenderOptions& options = {});
bool renderToPng(const Node& tree, const std::string& path, int width, const RenderOptions& options = {});

// Lays out a host's widget (or any widget) at width and draws it. The widget is shown offscreen first
// if it is not yet shown.
QImage grabWidget(QWidget& widget, int width, double scale = 1);

// Processes what Qt posted for later (layout requests, deferred shows and deletions), so that widgets
// are laid out as they will be drawn. Tests and the renderer call it instead of running an event loop.
void settleWidgets();

} // namespace qc
