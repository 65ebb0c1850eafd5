#pragma once

#include "adapters/qt/QtPaint.h"
#include "kit/Node.h"

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <memory>

namespace qc {

struct Element;
class FrameClock;
class LayerLayout;

// Turns kit trees into Qt widgets inside a container widget, and keeps them: each later tree updates
// the widgets in place. A node keeps its widgets while the node at its place has the same kind and the
// same explicit id; among siblings a node with an id finds the widgets of that id wherever they were,
// others those at their position. When its modifiers change (a conditional overlay, padding or opacity
// comes or goes), only the widgets they make around the kind's own widget are rebuilt. So text being
// typed, focus and scroll positions survive every evaluation; only views that come or go are built.
class Renderer {
public:
    // The renderer lays out its views in container (giving it a layout of its own); container must
    // outlive the renderer's use of it.
    explicit Renderer(QWidget& container, Appearance appearance = Appearance::light);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void render(const Node& tree);

    // The outermost widget of the root node; null before the first render.
    QWidget* rootWidget() const;
    void setAppearance(Appearance appearance) { appearance_ = appearance; }
    // Where the animations that views ask for are drawn; without one (the default), every change shows
    // at once. The clock must outlive the renderer's widgets.
    void setFrameClock(FrameClock* clock) { clock_ = clock; }
    Appearance appearance() const { return appearance_; }

    // Nodes whose widgets were built (rather than updated) by the last render, and by all of them.
    std::size_t builtLastRender() const { return builtLast_; }
    std::size_t builtTotal() const { return builtTotal_; }

private:
    QPointer<QWidget> container_;
    LayerLayout* layout_;
    Appearance appearance_;
    FrameClock* clock_ = nullptr;
    std::unique_ptr<Element> root_;
    std::size_t builtLast_ = 0;
    std::size_t builtTotal_ = 0;
};

} // namespace qc
