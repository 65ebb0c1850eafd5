#pragma once

// One render of a tree: reconciles the elements of the last render with the new nodes. Internal to the
// Qt renderer; Renderer.cpp holds identity, modifiers and the outer widget, RenderKinds.cpp each kind's
// own widget.

#include "adapters/qt/Element.h"

#include <cstddef>
#include <memory>
#include <vector>

class QBoxLayout;

namespace qc {

class RenderPass {
public:
    explicit RenderPass(std::size_t& built) : built_(built) {}

    // The element for node: old updated in place when it has the same kind and id (its modifiers' widgets
    // rebuilt around the kind's own when they changed), else a new one (old is disposed of).
    std::unique_ptr<Element> reconcile(std::unique_ptr<Element> old, const Node& node,
                                       const RenderContext& context);
    // Children matched by explicit id wherever they were, others by position (and kind).
    std::vector<std::unique_ptr<Element>> reconcileChildren(std::vector<std::unique_ptr<Element>> old,
                                                            const std::vector<Node>& nodes,
                                                            const RenderContext& context);
    static void dispose(std::unique_ptr<Element> element);
    // Shows a child that a container just laid out (empty nodes stay hidden).
    static void place(Element& child);

private:
    std::unique_ptr<Element> build(const Node& node, const RenderContext& context);
    // The widgets of the node's modifiers around element.core; unwrap takes them away, keeping the core
    // and the layers' contents.
    static void wrap(Element& element, const Node& node);
    static void unwrap(Element& element);
    void apply(Element& element, const Node& node, const RenderContext& context);
    void applyModifiers(Element& element, const Node& node, const RenderContext& own, Flex flex);
    static void applyOuter(Element& element, const Node& node);

    // RenderKinds.cpp
    static QWidget* makeCore(NodeKind kind);
    // Updates the kind's own widget and its children; returns how the core grows.
    Flex applyKind(Element& element, const Node& node, const RenderContext& own,
                   const RenderContext& outside);
    Flex applyStack(Element& element, const Node& node, const RenderContext& own);
    Flex applyLayered(Element& element, const std::vector<Node>& nodes, const RenderContext& own,
                      const Alignment& alignment);
    Flex applyFlow(Element& element, const Node& node, const RenderContext& own);
    Flex applyPopover(Element& element, const Node& node, const RenderContext& own);
    Flex applyScroll(Element& element, const Node& node, const RenderContext& own);
    Flex applyButton(Element& element, const Node& node, const RenderContext& own);
    void applyMenu(Element& element, const Node& node, const RenderContext& own);
    Flex applyDisclosure(Element& element, const Node& node, const RenderContext& own);
    void applySheet(Element& element, const Node& node, const RenderContext& own);

    std::size_t& built_;
};

// Lays widgets out in a box layout in the order given, keeping it when nothing changed.
void syncBoxLayout(QBoxLayout& layout, const std::vector<QWidget*>& widgets);
// Whether any shown element grows in a dimension.
Flex anyFlex(const std::vector<std::unique_ptr<Element>>& elements);
bool anyInteractive(const std::vector<std::unique_ptr<Element>>& elements);

} // namespace qc
