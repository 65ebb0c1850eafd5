#include "adapters/qt/Renderer.h"

#include "adapters/qt/DrawEffect.h"
#include "adapters/qt/FadingWidget.h"
#include "adapters/qt/Interaction.h"
#include "adapters/qt/Layouts.h"
#include "adapters/qt/RenderPass.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qc {

namespace {

bool isDrawing(const Modifier& modifier) {
    return std::holds_alternative<Opacity>(modifier) || std::holds_alternative<Clip>(modifier) ||
           std::holds_alternative<Offset>(modifier) || std::holds_alternative<Shadow>(modifier) ||
           std::holds_alternative<Scale>(modifier);
}

DrawOp toDrawOp(const Modifier& modifier) {
    return std::visit(
        [](const auto& m) -> DrawOp {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Opacity> || std::is_same_v<T, Clip> ||
                          std::is_same_v<T, Offset> || std::is_same_v<T, Shadow> ||
                          std::is_same_v<T, Scale>) {
                return m;
            } else {
                return Opacity{};
            }
        },
        modifier);
}

std::vector<std::size_t> modifierKinds(const Node& node) {
    std::vector<std::size_t> kinds;
    kinds.reserve(node.modifiers.size());
    for (const Modifier& modifier : node.modifiers)
        kinds.push_back(modifier.index());
    return kinds;
}

int px(double points) {
    return static_cast<int>(std::lround(points));
}

// Kinds whose own widget lays its children out in a QBoxLayout.
bool hasBoxLayout(NodeKind kind) {
    return kind == NodeKind::vstack || kind == NodeKind::hstack || kind == NodeKind::list;
}

bool takesInputItself(const Node& node) {
    if (node.props.onTap || node.props.onHover || !node.props.help.empty()) return true;
    if (node.props.textSelectable) return true;
    if (isControl(node.kind)) return true;
    switch (node.kind) {
    case NodeKind::scroll:
    case NodeKind::list:
    case NodeKind::webView:
        return true;
    default:
        return false;
    }
}

Flex frameFlex(const Frame& frame, Flex content) {
    return {frame.width      ? false
            : frame.maxWidth ? true
                             : content.horizontal,
            frame.height      ? false
            : frame.maxHeight ? true
                              : content.vertical};
}

} // namespace

// RenderContext

Font RenderContext::resolvedFont() const {
    return font.value_or(Font{});
}

RenderContext RenderContext::inside(const Node& node) const {
    RenderContext context = *this;
    if (node.props.font) context.font = node.props.font;
    if (node.props.foreground) context.foreground = node.props.foreground;
    if (node.props.controlSize) context.controlSize = *node.props.controlSize;
    if (node.props.monospacedDigit) context.monospacedDigit = true;
    return context;
}

// Helpers shared with RenderKinds.cpp

void syncBoxLayout(QBoxLayout& layout, const std::vector<QWidget*>& widgets) {
    bool same = layout.count() == static_cast<int>(widgets.size());
    for (int i = 0; same && i < layout.count(); ++i)
        same = layout.itemAt(i)->widget() == widgets[static_cast<std::size_t>(i)];
    if (same) return;
    while (QLayoutItem* item = layout.takeAt(0))
        delete item;
    for (QWidget* widget : widgets)
        layout.addWidget(widget);
}

Flex anyFlex(const std::vector<std::unique_ptr<Element>>& elements) {
    Flex flex;
    for (const auto& element : elements) {
        if (element->kind != NodeKind::empty) flex = flex | element->flex;
    }
    return flex;
}

bool anyInteractive(const std::vector<std::unique_ptr<Element>>& elements) {
    return std::any_of(elements.begin(), elements.end(),
                       [](const auto& element) { return element->interactive; });
}

// RenderPass

std::unique_ptr<Element> RenderPass::reconcile(std::unique_ptr<Element> old, const Node& node,
                                               const RenderContext& context) {
    if (old && old->kind == node.kind && old->id == node.props.id) {
        // A modifier that comes or goes (a conditional overlay, padding, opacity) changes the widgets
        // around the kind's own, never the kind's own: a field keeps its text, focus and cursor.
        if (std::vector<std::size_t> kinds = modifierKinds(node); old->modifierKinds != kinds) {
            unwrap(*old);
            wrap(*old, node);
            old->modifierKinds = std::move(kinds);
        }
        apply(*old, node, context);
        return old;
    }
    dispose(std::move(old));
    return build(node, context);
}

std::vector<std::unique_ptr<Element>> RenderPass::reconcileChildren(std::vector<std::unique_ptr<Element>> old,
                                                                    const std::vector<Node>& nodes,
                                                                    const RenderContext& context) {
    std::vector<std::unique_ptr<Element>> next;
    next.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& node = nodes[i];
        std::unique_ptr<Element> match;
        if (node.props.id) {
            auto found = std::find_if(old.begin(), old.end(), [&](const auto& element) {
                return element && element->id == node.props.id && element->kind == node.kind;
            });
            if (found != old.end()) match = std::move(*found);
        } else if (i < old.size() && old[i] && !old[i]->id) {
            match = std::move(old[i]);
        }
        next.push_back(reconcile(std::move(match), node, context));
    }
    for (auto& left : old)
        dispose(std::move(left));
    return next;
}

void RenderPass::dispose(std::unique_ptr<Element> element) {
    if (!element || !element->outer) return;
    // Later: the widget may be the one whose event handler led here.
    QWidget* outer = element->outer;
    outer->hide();
    outer->setParent(nullptr);
    outer->deleteLater();
}

void RenderPass::place(Element& child) {
    child.outer->setVisible(child.kind != NodeKind::empty);
}

std::unique_ptr<Element> RenderPass::build(const Node& node, const RenderContext& context) {
    auto element = std::make_unique<Element>();
    element->kind = node.kind;
    element->id = node.props.id;
    element->modifierKinds = modifierKinds(node);
    element->core = makeCore(node.kind);
    wrap(*element, node);
    ++built_;
    apply(*element, node, context);
    return element;
}

void RenderPass::wrap(Element& element, const Node& node) {
    // The chain of widgets: each layout modifier wraps what came before; each run of drawing modifiers
    // becomes one effect on the widget it draws.
    QWidget* current = element.core;
    bool drawing = false;
    std::size_t layers = 0;
    // Opacities applied to a widget that paints itself in one pass are its own painter's opacity: no
    // image of it is drawn at every repaint.
    element.coreOpacities = 0;
    if (dynamic_cast<FadingWidget*>(element.core)) {
        while (element.coreOpacities < node.modifiers.size() &&
               std::holds_alternative<Opacity>(node.modifiers[element.coreOpacities]))
            ++element.coreOpacities;
    }
    // Padding right around a stack is its layout's margins: no widget and layout of its own.
    element.corePaddings = 0;
    if (hasBoxLayout(element.kind)) {
        while (element.corePaddings < node.modifiers.size() &&
               std::holds_alternative<Padding>(node.modifiers[element.corePaddings]))
            ++element.corePaddings;
    }
    for (std::size_t index = element.coreOpacities + element.corePaddings; index < node.modifiers.size();
         ++index) {
        const Modifier& modifier = node.modifiers[index];
        if (isDrawing(modifier)) {
            if (!drawing) {
                auto* effect = new DrawEffect(current);
                current->setGraphicsEffect(effect);
                element.effects.push_back(effect);
                drawing = true;
            }
            continue;
        }
        drawing = false;
        Wrapper wrapper;
        wrapper.widget = new QWidget;
        wrapper.inner = current;
        if (std::holds_alternative<Padding>(modifier) || std::holds_alternative<Frame>(modifier)) {
            wrapper.inset = new InsetLayout(wrapper.widget);
            wrapper.inset->setWidgets({current});
        } else {
            wrapper.layers = new LayerLayout(wrapper.widget);
            wrapper.layers->setWidgets({current});
            ++layers;
        }
        current->setVisible(node.kind != NodeKind::empty);
        element.wrappers.push_back(wrapper);
        current = wrapper.widget;
    }
    element.outer = current;
    // Layers kept from an earlier chain beyond what this one layers are gone.
    while (element.layers.size() > layers) {
        dispose(std::move(element.layers.back()));
        element.layers.pop_back();
    }
}

void RenderPass::unwrap(Element& element) {
    QWidget* core = element.core;
    // Focus inside the core moves elsewhere while it changes parents; Renderer::render gives it back.
    if (element.outer != core) {
        // The core and the layers' contents are kept; the wrappers go, later, as disposed views do.
        core->setParent(nullptr);
        for (const auto& layer : element.layers) {
            if (layer && layer->outer) layer->outer->setParent(nullptr);
        }
        QWidget* outer = element.outer;
        outer->hide();
        outer->setParent(nullptr);
        outer->deleteLater();
    } else {
        // The core stops being the outermost widget: what only that one carries goes (applyOuter).
        delete element.interaction;
        core->setObjectName(QString());
        core->setToolTip(QString());
        core->setAccessibleName(QString());
        core->setEnabled(true);
        core->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    core->setGraphicsEffect(nullptr);
    if (auto* fading = dynamic_cast<FadingWidget*>(core)) fading->setFade(1);
    if (element.corePaddings > 0) core->layout()->setContentsMargins(0, 0, 0, 0);
    element.coreOpacities = 0;
    element.corePaddings = 0;
    element.interaction = nullptr;
    element.wrappers.clear();
    element.effects.clear();
    element.outer = core;
}

void RenderPass::apply(Element& element, const Node& node, const RenderContext& context) {
    RenderContext own = context.inside(node);
    if (node.props.animation) {
        // Only a change of the value the animation follows animates; the first render has nothing to
        // move from.
        const bool changed = element.animationValue && *element.animationValue != node.props.animationValue;
        own.animation = changed ? node.props.animation : std::nullopt;
        element.animationValue = node.props.animationValue;
    }
    const Flex flex = applyKind(element, node, own, context);
    applyFlex(*element.core, flex);
    element.interactive = takesInputItself(node) || anyInteractive(element.children);
    applyModifiers(element, node, own, flex);
    applyOuter(element, node);
}

void RenderPass::applyModifiers(Element& element, const Node& node, const RenderContext& own, Flex flex) {
    std::size_t wrapperIndex = 0;
    std::size_t effectIndex = 0;
    std::size_t layerIndex = 0;
    std::vector<DrawOp> run;
    auto flush = [&] {
        if (run.empty()) return;
        element.effects[effectIndex++]->setOps(std::move(run), own.appearance, own.motion());
        run.clear();
    };
    // Backgrounds and overlays inherit what the node passes on, but are not laid out by its stack.
    RenderContext layerContext = own;
    layerContext.stackAxis.reset();

    if (element.coreOpacities > 0) {
        double fade = 1;
        for (std::size_t i = 0; i < element.coreOpacities; ++i)
            fade *= std::get<Opacity>(node.modifiers[i]).value;
        static_cast<FadingWidget*>(element.core)->setFade(std::clamp(fade, 0.0, 1.0), own.motion());
    }
    if (element.corePaddings > 0) {
        EdgeInsets sum{};
        for (std::size_t i = 0; i < element.corePaddings; ++i) {
            const EdgeInsets& insets = std::get<Padding>(node.modifiers[i]).insets;
            sum.top += insets.top;
            sum.leading += insets.leading;
            sum.bottom += insets.bottom;
            sum.trailing += insets.trailing;
        }
        const QMargins margins(px(sum.leading), px(sum.top), px(sum.trailing), px(sum.bottom));
        if (element.core->layout()->contentsMargins() != margins)
            element.core->layout()->setContentsMargins(margins);
    }
    for (std::size_t index = element.coreOpacities + element.corePaddings; index < node.modifiers.size();
         ++index) {
        const Modifier& modifier = node.modifiers[index];
        if (isDrawing(modifier)) {
            run.push_back(toDrawOp(modifier));
            continue;
        }
        flush();
        Wrapper& wrapper = element.wrappers[wrapperIndex++];
        if (const auto* padding = std::get_if<Padding>(&modifier)) {
            wrapper.inset->setFrame(std::nullopt);
            wrapper.inset->setPadding(padding->insets);
            wrapper.inset->setContentFlex(flex);
            applyFlex(*wrapper.widget, flex);
        } else if (const auto* frame = std::get_if<Frame>(&modifier)) {
            wrapper.inset->setPadding({});
            wrapper.inset->setFrame(*frame);
            wrapper.inset->setContentFlex(flex);
            flex = frameFlex(*frame, flex);
            applyFlex(*wrapper.widget, flex, frame->width.has_value(), frame->height.has_value());
        } else {
            const bool behind = std::holds_alternative<BackgroundLayer>(modifier);
            const Node& content =
                behind ? *std::get<BackgroundLayer>(modifier).content : *std::get<Overlay>(modifier).content;
            const Alignment& alignment = behind ? std::get<BackgroundLayer>(modifier).alignment
                                                : std::get<Overlay>(modifier).alignment;
            if (element.layers.size() <= layerIndex) element.layers.resize(layerIndex + 1);
            element.layers[layerIndex] =
                reconcile(std::move(element.layers[layerIndex]), content, layerContext);
            Element& layer = *element.layers[layerIndex++];
            const int innerAt = behind ? 1 : 0;
            const int layerAt = behind ? 0 : 1;
            wrapper.layers->setWidgets(behind ? std::vector<QWidget*>{layer.outer, wrapper.inner}
                                              : std::vector<QWidget*>{wrapper.inner, layer.outer});
            wrapper.layers->setSizingIndex(innerAt);
            wrapper.layers->setItemAlignment(innerAt, toQtAlignment(Alignment::center, flex));
            wrapper.layers->setItemAlignment(layerAt, toQtAlignment(alignment, layer.flex));
            place(layer);
            if (behind) {
                layer.outer->lower();
            } else {
                layer.outer->raise();
            }
            element.interactive = element.interactive || layer.interactive;
            applyFlex(*wrapper.widget, flex);
        }
    }
    flush();
    element.flex = flex;
}

void RenderPass::applyOuter(Element& element, const Node& node) {
    QWidget& outer = *element.outer;
    const QString name = node.props.id ? QString::fromStdString(*node.props.id) : QString();
    if (outer.objectName() != name) outer.setObjectName(name);
    const QString tip = QString::fromStdString(node.props.help);
    if (outer.toolTip() != tip) outer.setToolTip(tip);
    const QString label = QString::fromStdString(
        node.props.accessibilityLabel.empty() ? node.text : node.props.accessibilityLabel);
    if (outer.accessibleName() != label) outer.setAccessibleName(label);
    if (outer.testAttribute(Qt::WA_ForceDisabled) != node.props.disabled)
        outer.setEnabled(!node.props.disabled);

    if (node.props.onTap || node.props.onHover) {
        if (!element.interaction) {
            element.interaction = new Interaction(&outer);
            outer.installEventFilter(element.interaction);
        }
    }
    if (element.interaction) element.interaction->setHandlers(node.props.onTap, node.props.onHover);
    // What takes no input lets the pointer through to what is under it: an overlay's outline must not
    // swallow the clicks meant for the switch below, a button's label must not keep them from the button.
    outer.setAttribute(Qt::WA_TransparentForMouseEvents, !element.interactive);
}

// Renderer

Renderer::Renderer(QWidget& container, Appearance appearance)
    : container_(&container), layout_(new LayerLayout(&container)), appearance_(appearance) {
    // The container may be made narrower than the views would like (a picture of a given width): they
    // are then squeezed and cut rather than the container refusing the size.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
}

Renderer::~Renderer() = default;

QWidget* Renderer::rootWidget() const {
    return root_ ? root_->outer : nullptr;
}

void Renderer::render(const Node& tree) {
    if (!container_) return;
    const QPointer<QWidget> focused = container_->window()->focusWidget();
    builtLast_ = 0;
    RenderPass pass(builtLast_);
    RenderContext context;
    context.appearance = appearance_;
    context.clock = clock_;
    root_ = pass.reconcile(std::move(root_), tree, context);
    layout_->setWidgets({root_->outer});
    // The root keeps its own size unless it grows; then it is placed at the top, centred.
    layout_->setItemAlignment(0, toQtAlignment(Alignment::top, root_->flex));
    RenderPass::place(*root_);
    // A widget kept while the widgets around it changed (RenderPass::unwrap) lost focus on the way.
    if (focused && focused->isVisible() && focused->window()->focusWidget() != focused)
        focused->setFocus(Qt::OtherFocusReason);
    builtTotal_ += builtLast_;
}

} // namespace qc
