#pragma once

// The renderer's record of what it built for each node. Internal to the Qt renderer.

#include "adapters/qt/Layouts.h"
#include "adapters/qt/Motion.h"
#include "adapters/qt/QtPaint.h"
#include "kit/Node.h"

#include <QColor>
#include <QFont>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qc {

class DrawEffect;
class InsetLayout;
class Interaction;
class LayerLayout;

// What a node inherits from the nodes around it, as the kit's inherited properties say.
struct RenderContext {
    Appearance appearance = Appearance::light;
    std::optional<Font> font;
    std::optional<Color> foreground;
    ControlSize controlSize = ControlSize::regular;
    bool monospacedDigit = false;
    // The axis of the stack that lays this node out, if a stack does (spacers and dividers follow it).
    std::optional<Axis> stackAxis;
    // Where animations are drawn (none: every change shows at once), and the animation of the changes
    // of this render, if the node or one around it asks for one.
    FrameClock* clock = nullptr;
    std::optional<Animation> animation;

    // The font, or the system font at the size the control size gives controls.
    Font resolvedFont() const;
    QColor foregroundColor() const { return toQColor(foreground.value_or(Color::primary), appearance); }
    QColor color(const Color& value) const { return toQColor(value, appearance); }
    Motion motion() const { return {clock, animation}; }
    // The context of a node: this one with the node's own inherited properties applied.
    RenderContext inside(const Node& node) const;
};

// A layout modifier's widget: padding and frames hold the view in an InsetLayout, backgrounds and
// overlays layer a view with it in a LayerLayout.
struct Wrapper {
    QWidget* widget = nullptr;
    QWidget* inner = nullptr; // what it wraps
    InsetLayout* inset = nullptr;
    LayerLayout* layers = nullptr;
};

struct Element {
    NodeKind kind = NodeKind::empty;
    std::optional<std::string> id;
    std::vector<std::size_t> modifierKinds;     // each modifier's alternative, in order
    std::optional<std::int64_t> animationValue; // what the node's animation followed at the last render

    QWidget* core = nullptr;  // the kind's own widget
    QWidget* outer = nullptr; // core wrapped in every modifier: what the parent lays out
    std::vector<Wrapper> wrappers;
    std::vector<DrawEffect*> effects; // one per run of drawing modifiers
    // The leading opacity modifiers that the core applies by itself (a FadingWidget), with no effect.
    std::size_t coreOpacities = 0;
    // The leading padding modifiers of a stack, applied as its layout's margins rather than by a wrapper.
    std::size_t corePaddings = 0;
    Interaction* interaction = nullptr;

    std::vector<std::unique_ptr<Element>> children;
    std::vector<std::unique_ptr<Element>> layers; // background and overlay contents, in modifier order
    Flex flex;
    bool interactive = false; // takes pointer input itself or holds something that does
};

} // namespace qc
