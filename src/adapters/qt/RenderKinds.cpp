/*
 * Turns a node's kind into a Qt widget and brings that widget up to date with the node's current
 * values. makeCore picks the widget class and installs the layout of a plain container; applyKind
 * later casts the core back to that class without a check, so the two switches must agree.
 * Containers reconcile their children first, hand the children's outer widgets to a layout next,
 * and place them after that. applyKind returns a Flex, the dimensions in which the core grows, and
 * containers read their children's Flex for alignment and often for their own answer. User input
 * travels the other way, through lambdas that hold copies of the node's bindings.
 */
#include "adapters/qt/ControlWidgets.h"
#include "adapters/qt/GraphicWidgets.h"
#include "adapters/qt/Layouts.h"
#include "adapters/qt/PopoverWidget.h"
#include "adapters/qt/QtFonts.h"
#include "adapters/qt/QtWebView.h"
#include "adapters/qt/RenderPass.h"
#include "adapters/qt/SheetWidget.h"
#include "adapters/qt/SpinnerWidget.h"
#include "adapters/qt/StandardControls.h"
#include "adapters/qt/TextWidget.h"

#include "kit/Builders.h"

#include <QBoxLayout>
#include <QWidget>
#include <cmath>

namespace qc {

namespace {

// The room the platform puts between the children of a stack, and the shortest a spacer gets, when a
// view names none.
constexpr double kDefaultSpacing = 8;

// Rounds to the nearest integer, halves away from zero: 7.4 gives 7 and 7.5 gives 8, where a bare
// cast would turn 7.9 into 7.
int px(double points) {
    return static_cast<int>(std::lround(points));
}

QString qstr(const std::string& text) {
    return QString::fromStdString(text);
}

// A spacer: flexible along its stack, at least its minimum length long.
class SpacerWidget final : public QWidget {
public:
    explicit SpacerWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    void setLength(std::optional<Axis> axis, int length) {
        // applyKind calls this on each update, so an unchanged spacer returns here and spares the
        // parent layout the new pass that updateGeometry asks for.
        if (axis_ == axis && length_ == length) return;
        axis_ = axis;
        length_ = length;
        updateGeometry();
    }
    // The length counts only along the stack: 8 in a horizontal stack hints 8 by 0, so the spacer
    // never makes the stack thicker. Without an axis it is a square of that length.
    QSize sizeHint() const override {
        if (!axis_) return {length_, length_};
        return *axis_ == Axis::horizontal ? QSize(length_, 0) : QSize(0, length_);
    }
    // The minimum equals the hint, which keeps a layout from squeezing the spacer below its
    // length. Growth beyond it is reported by applyKind through its Flex.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    // Empty when the spacer does not sit directly in a stack.
    std::optional<Axis> axis_;
    int length_ = 0;
};

// The font of a control's title: the inherited font, or the system font at the control size's size.
Font controlFont(const RenderContext& context) {
    // An inherited font wins outright; the control size then has no influence on the title.
    if (context.font) return *context.font;
    switch (context.controlSize) {
    case ControlSize::mini:
        return Font{9};
    case ControlSize::small:
        return Font{11};
    case ControlSize::regular:
        return Font{13};
    case ControlSize::large:
        return Font{15};
    }
    return Font{};
}

// The text a node shows as a menu item or picker option: its own, or the first text inside it.
std::string labelText(const Node& node) {
    if (!node.text.empty()) return node.text;
    // Searches depth first and stops at the first text that is not empty, so texts are not joined:
    // a stack holding an empty text, "Copy" and "Now" yields "Copy".
    for (const Node& child : node.children) {
        std::string text = labelText(child);
        if (!text.empty()) return text;
    }
    return {};
}

// Builds menu entries from nodes, calling itself for nested menus. The disabled flag is inherited,
// so an entry inside a disabled menu is disabled whatever its own setting says.
std::vector<MenuEntry> menuEntries(const std::vector<Node>& items, bool disabled) {
    std::vector<MenuEntry> entries;
    for (const Node& item : items) {
        MenuEntry entry;
        entry.enabled = !disabled && !item.props.disabled;
        switch (item.kind) {
        case NodeKind::divider:
            entry.kind = MenuEntry::Kind::separator;
            break;
        case NodeKind::menu:
            entry.kind = MenuEntry::Kind::submenu;
            entry.title = qstr(item.text);
            // Passes down the combined state, not just this item's own flag, so disabling reaches
            // through several levels of submenus.
            entry.entries = menuEntries(item.children, !entry.enabled);
            break;
        case NodeKind::button:
            entry.title = qstr(labelText(item));
            entry.run = item.props.action;
            break;
        case NodeKind::toggle: {
            entry.title = qstr(item.text);
            entry.checkable = true;
            const Binding<bool> binding = item.props.isOn;
            entry.checked = binding.get ? binding.get() : false;
            // Captures the state read while the entries were built and writes its opposite: an
            // entry shown checked writes false. The binding is copied, so the entry does not
            // depend on the node staying alive.
            entry.run = [binding, on = entry.checked] {
                if (binding.set) binding.set(!on);
            };
            break;
        }
        case NodeKind::picker: {
            // A picker becomes a submenu with one checkable entry per option, and the entry whose
            // tag equals the selection is checked.
            entry.kind = MenuEntry::Kind::submenu;
            entry.title = qstr(item.text);
            const Binding<std::string> selection = item.props.selection;
            // With no getter the selection counts as the empty string, so only an option with an
            // empty tag would be shown checked.
            const std::string chosen = selection.get ? selection.get() : std::string();
            for (const Node& option : item.children) {
                MenuEntry choice;
                choice.title = qstr(labelText(option));
                choice.checkable = true;
                choice.checked = option.props.tag == chosen;
                choice.enabled = entry.enabled;
                // Keeps its own copy of the tag, because the option node it comes from may be gone
                // when the entry is chosen.
                choice.run = [selection, tag = option.props.tag] {
                    if (selection.set) selection.set(tag);
                };
                entry.entries.push_back(std::move(choice));
            }
            break;
        }
        case NodeKind::text:
            entry.kind = MenuEntry::Kind::heading;
            entry.title = qstr(item.text);
            break;
        case NodeKind::empty:
            // Goes on with the loop, not just out of the switch, and so skips the push_back below;
            // a break would add a blank entry.
            continue;
        // Other kinds become ordinary entries titled by the first text inside them, and they run
        // the tap handler instead of a button's action.
        default:
            entry.title = qstr(labelText(item));
            entry.run = item.props.onTap;
            break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

// Returns a new widget without a parent, never null, so the caller has to take charge of it.
// Container layouts are created here because the apply methods fetch them with core->layout() and
// cast them to the class chosen here.
QWidget* RenderPass::makeCore(NodeKind kind) {
    switch (kind) {
    case NodeKind::vstack:
    case NodeKind::list: {
        auto* widget = new QWidget;
        auto* layout = new QVBoxLayout(widget);
        // Qt gives a layout margins from the style by default; they are cleared so that a stack is
        // no larger than its children and spacing.
        layout->setContentsMargins(0, 0, 0, 0);
        return widget;
    }
    case NodeKind::hstack: {
        auto* widget = new QWidget;
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        return widget;
    }
    case NodeKind::zstack:
    case NodeKind::component: {
        auto* widget = new QWidget;
        // Constructing the layout with the widget installs it and gives the widget ownership, so
        // the pointer need not be kept.
        new LayerLayout(widget);
        return widget;
    }
    case NodeKind::flow: {
        auto* widget = new QWidget;
        new FlowItemsLayout(widget);
        return widget;
    }
    case NodeKind::scroll:
        return new ScrollWidget;
    case NodeKind::spacer:
        return new SpacerWidget;
    case NodeKind::divider:
        return new DividerWidget;
    case NodeKind::text:
        return new TextWidget;
    case NodeKind::image:
        return new SymbolWidget;
    case NodeKind::shape:
        return new ShapeWidget;
    case NodeKind::toggle:
        return new ToggleWidget;
    case NodeKind::button:
        return new ButtonWidget;
    case NodeKind::menu:
        return new MenuWidget;
    case NodeKind::popover:
        return new PopoverAnchorWidget;
    case NodeKind::picker:
        return new PickerWidget;
    case NodeKind::textField:
        return new TextFieldWidget;
    case NodeKind::textEditor:
        return new TextEditorWidget;
    case NodeKind::disclosure:
        return new DisclosureWidget;
    case NodeKind::webView:
        return new QtWebView;
    case NodeKind::progress:
        return new SpinnerWidget;
    case NodeKind::sheet:
        return new SheetWidget;
    case NodeKind::empty:
        break;
    }
    auto* placeholder = new QWidget;
    // An explicit hide also keeps the placeholder hidden when its parent is shown later.
    placeholder->hide();
    return placeholder;
}

// Colours, fonts and control size come from own. Only spacers and dividers read outside, because
// their direction depends on the stack around them.
Flex RenderPass::applyKind(Element& element, const Node& node, const RenderContext& own,
                           const RenderContext& outside) {
    QWidget* core = element.core;
    switch (node.kind) {
    case NodeKind::empty:
        core->hide();
        return {};
    case NodeKind::vstack:
    case NodeKind::hstack:
    case NodeKind::list:
        return applyStack(element, node, own);
    case NodeKind::zstack:
        return applyLayered(element, node.children, own, node.props.alignment);
    case NodeKind::component:
        return applyLayered(element, node.children, own, Alignment::center);
    case NodeKind::flow:
        return applyFlow(element, node, own);
    case NodeKind::scroll:
        return applyScroll(element, node, own);
    case NodeKind::spacer: {
        // The shortest a spacer gets is the platform's spacing unless the view says otherwise.
        auto* spacer = static_cast<SpacerWidget*>(core);
        // In a horizontal stack, a minimum length of 20 gives a hint of 20 by 0; with none named
        // it is 8 by 0.
        spacer->setLength(outside.stackAxis, px(node.props.minLength.value_or(kDefaultSpacing)));
        // With no stack around it there is no direction to prefer, so the spacer grows both ways.
        if (!outside.stackAxis) return {true, true};
        return {*outside.stackAxis == Axis::horizontal, *outside.stackAxis == Axis::vertical};
    }
    case NodeKind::divider: {
        auto* divider = static_cast<DividerWidget*>(core);
        // The line runs across its stack: vertical in a horizontal stack, horizontal in a vertical
        // one. An empty axis compares unequal to horizontal, so outside a stack the line is
        // horizontal too. It grows along its own length only.
        const bool vertical = outside.stackAxis == Axis::horizontal;
        divider->setLine(vertical ? Qt::Vertical : Qt::Horizontal, own.color(Color::primary.opacity(0.12)));
        return {!vertical, vertical};
    }
    case NodeKind::text: {
        auto* text = static_cast<TextWidget*>(core);
        text->setText(qstr(node.text));
        text->setTextFont(toQFont(own.resolvedFont(), node.props.tracking));
        text->setTabularDigits(own.monospacedDigit);
        text->setColor(own.foregroundColor(), own.motion());
        text->setLineLimit(node.props.lineLimit);
        text->setTextAlignment(node.props.multilineAlignment);
        text->setFixedSize(node.props.fixedWidth, node.props.fixedHeight);
        text->setSelectable(node.props.textSelectable, own.color(Color::accent.opacity(0.3)));
        text->setRoomFor(qstr(node.props.roomFor));
        return {};
    }
    case NodeKind::image: {
        auto* symbol = static_cast<SymbolWidget*>(core);
        // The symbol takes only size and weight from the text font, which lets it match the text
        // beside it.
        const Font font = own.resolvedFont();
        symbol->setSymbol(qstr(node.props.symbol));
        symbol->setColor(own.foregroundColor(), own.motion());
        symbol->setGlyphFont(font.size, font.weight);
        return {};
    }
    case NodeKind::shape: {
        // A shape with neither fill nor stroke is filled with the foreground, as in the kit.
        std::optional<Paint> fill = node.props.fill;
        if (!fill && !node.props.stroke) fill = Paint{own.foreground.value_or(Color::primary)};
        static_cast<ShapeWidget*>(core)->setShape(node.props.shape, fill, node.props.stroke, own.appearance,
                                                  own.motion());
        // A shape has no size of its own to keep and grows to fill the room it gets.
        return {true, true};
    }
    case NodeKind::toggle: {
        auto* toggle = static_cast<ToggleWidget*>(core);
        ToggleWidget::Look look;
        look.title = qstr(node.text);
        look.titleHidden = node.props.labelsHidden;
        // The platform draws an unstyled toggle as a check box.
        look.style =
            node.props.toggleStyle == ToggleStyle::automatic ? ToggleStyle::checkbox : node.props.toggleStyle;
        look.size = own.controlSize;
        look.tint = own.color(node.props.tint.value_or(Color::accent));
        look.titleColor = own.foregroundColor();
        look.font = toQFont(controlFont(own));
        look.appearance = own.appearance;
        toggle->setLook(look);
        // Copied so that the callback below can outlive the node. Without a getter the toggle
        // shows off; without a setter a change is dropped.
        const Binding<bool> binding = node.props.isOn;
        toggle->setOn(binding.get ? binding.get() : false);
        toggle->setOnChange([binding](bool on) {
            if (binding.set) binding.set(on);
        });
        return {};
    }
    case NodeKind::button:
        return applyButton(element, node, own);
    case NodeKind::menu:
        applyMenu(element, node, own);
        return {};
    case NodeKind::popover:
        return applyPopover(element, node, own);
    case NodeKind::picker: {
        auto* picker = static_cast<PickerWidget*>(core);
        // The tag identifies an option and the label is what is shown. The label is found as for
        // menu entries, so an option can be a whole view with a text somewhere inside it.
        std::vector<PickerWidget::Option> options;
        for (const Node& option : node.children)
            options.push_back({qstr(option.props.tag), qstr(labelText(option))});
        const Binding<std::string> selection = node.props.selection;
        picker->setPicker(qstr(node.text), node.props.labelsHidden, node.props.pickerStyle, options,
                          qstr(selection.get ? selection.get() : std::string()), toQFont(controlFont(own)),
                          own.foregroundColor());
        // The widget reports the chosen tag, not an index, so the value can go straight to the
        // binding even if the options have been reordered.
        picker->setOnSelect([selection](const QString& tag) {
            if (selection.set) selection.set(tag.toStdString());
        });
        return {};
    }
    case NodeKind::textField: {
        auto* field = static_cast<TextFieldWidget*>(core);
        const Binding<std::string> value = node.props.value;
        field->setPlaceholderText(qstr(node.text));
        field->setValue(qstr(value.get ? value.get() : std::string()));
        const QFont font = toQFont(controlFont(own));
        // The font is compared first so that an update that changes nothing leaves the widget's
        // font alone.
        if (field->font() != font) field->setFont(font);
        field->setOnEdit([value](const QString& text) {
            if (value.set) value.set(text.toStdString());
        });
        field->setOnSubmit(node.props.onSubmit);
        // A single line of input grows in width only; the text editor below grows in both
        // dimensions.
        return {true, false};
    }
    case NodeKind::textEditor: {
        auto* editor = static_cast<TextEditorWidget*>(core);
        const Binding<std::string> value = node.props.value;
        editor->setValue(qstr(value.get ? value.get() : std::string()));
        // An editor holds body text, so it takes the resolved text font and not the title font
        // that controlFont gives the other controls.
        const QFont font = toQFont(own.resolvedFont());
        if (editor->font() != font) editor->setFont(font);
        editor->setOnEdit([value](const QString& text) {
            if (value.set) value.set(text.toStdString());
        });
        return {true, true};
    }
    case NodeKind::disclosure:
        return applyDisclosure(element, node, own);
    case NodeKind::webView: {
        auto* view = static_cast<QtWebView*>(core);
        // Set before the load below, so the delegate is already in place when the page starts to
        // load.
        view->setDelegate(node.props.webDelegate);
        // Loaded once, when made: a later evaluation changes who hears it, never the page.
        if (!view->hasLoaded()) view->load(node.props.webRequest);
        return {true, true};
    }
    case NodeKind::progress:
        // In the colour of the text around it (white on a filled button), else in the secondary style.
        static_cast<SpinnerWidget*>(core)->setLook(
            own.controlSize, own.foreground ? own.foregroundColor() : own.color(Color::secondary));
        return {};
    case NodeKind::sheet:
        applySheet(element, node, own);
        // The content lives in another window, so the sheet claims no growth in the view that
        // presents it.
        return {};
    }
    return {};
}

// Serves both stacks and the list. A list is a vertical stack with no spacing and leading
// alignment that fills its room whatever its rows do.
Flex RenderPass::applyStack(Element& element, const Node& node, const RenderContext& own) {
    const bool vertical = node.kind != NodeKind::hstack;
    RenderContext childContext = own;
    // Tells spacers and dividers among the children which way they run.
    childContext.stackAxis = vertical ? Axis::vertical : Axis::horizontal;
    // The old elements are moved in and the result replaces them, so matched children keep their
    // widgets and the state in them.
    element.children = reconcileChildren(std::move(element.children), node.children, childContext);

    auto* layout = static_cast<QBoxLayout*>(element.core->layout());
    std::vector<QWidget*> widgets;
    for (const auto& child : element.children)
        widgets.push_back(child->outer);
    // Must come before the alignment loop, which looks the children up in the layout.
    syncBoxLayout(*layout, widgets);
    // A list's rows sit one under the other at the leading edge.
    const double spacing = node.kind == NodeKind::list ? 0 : node.props.spacing.value_or(kDefaultSpacing);
    // Compared in whole pixels, so a change from 8 to 8.2 does not disturb the layout.
    if (layout->spacing() != px(spacing)) layout->setSpacing(px(spacing));
    const Alignment alignment = node.kind == NodeKind::list ? Alignment::leading : node.props.alignment;
    for (const auto& child : element.children) {
        // Children keep their size across the stack and sit by its alignment, unless they grow.
        const Flex across = vertical ? Flex{child->flex.horizontal, true} : Flex{true, child->flex.vertical};
        // The dimension along the stack is passed as growing whatever the child reports, so
        // alignment matters only across it. In a vertical stack, a child that grows in neither
        // dimension is passed as {false, true}.
        const Qt::Alignment flags = toQtAlignment(alignment, across);
        // The item is dereferenced without a check. That relies on syncBoxLayout having added the
        // child's outer widget: for a widget not in the layout, indexOf gives -1 and itemAt null.
        if (layout->itemAt(layout->indexOf(child->outer))->alignment() != flags)
            layout->setAlignment(child->outer, flags);
        place(*child);
    }
    // A stack grows in a dimension as soon as one shown child does, which is how a spacer can
    // stretch the stack around it.
    const Flex flex = anyFlex(element.children);
    return node.kind == NodeKind::list ? Flex{true, true} : flex;
}

// Lays the children on top of each other. A zstack passes its own alignment, a component is
// centred.
Flex RenderPass::applyLayered(Element& element, const std::vector<Node>& nodes, const RenderContext& own,
                              const Alignment& alignment) {
    RenderContext childContext = own;
    // Layers have no direction, so a spacer directly inside grows both ways even if this container
    // itself sits in a stack.
    childContext.stackAxis.reset();
    element.children = reconcileChildren(std::move(element.children), nodes, childContext);
    auto* layout = static_cast<LayerLayout*>(element.core->layout());
    std::vector<QWidget*> widgets;
    for (const auto& child : element.children)
        widgets.push_back(child->outer);
    layout->setWidgets(widgets);
    for (std::size_t i = 0; i < element.children.size(); ++i) {
        Element& child = *element.children[i];
        // Uses the child's index as the item's index, which holds because setWidgets was just
        // given the widgets in the same order.
        layout->setItemAlignment(static_cast<int>(i), toQtAlignment(alignment, child.flex));
        place(child);
        child.outer->raise(); // later children are drawn on top
    }
    return anyFlex(element.children);
}

Flex RenderPass::applyFlow(Element& element, const Node& node, const RenderContext& own) {
    RenderContext childContext = own;
    childContext.stackAxis.reset();
    element.children = reconcileChildren(std::move(element.children), node.children, childContext);
    auto* layout = static_cast<FlowItemsLayout*>(element.core->layout());
    std::vector<QWidget*> widgets;
    for (const auto& child : element.children)
        widgets.push_back(child->outer);
    layout->setWidgets(widgets);
    layout->setGap(px(node.props.spacing.value_or(kDefaultSpacing)));
    for (const auto& child : element.children)
        place(*child);
    // Claims the width on offer regardless of the children, and no extra height.
    return {true, false};
}

// The first child is the anchor and the rest are the popup's content. Whether the popup is open
// follows from there being content; the isExpanded binding is not read here, only set to false on
// dismissal.
Flex RenderPass::applyPopover(Element& element, const Node& node, const RenderContext& own) {
    auto* popover = static_cast<PopoverAnchorWidget*>(element.core);
    RenderContext childContext = own;
    childContext.stackAxis.reset();
    element.children = reconcileChildren(std::move(element.children), node.children, childContext);
    // Without children there is no anchor, and the front() below would be undefined.
    if (element.children.empty()) return {};
    // The anchor is laid out in place; the content, when there is one, in the popup's own window.
    Element& anchor = *element.children.front();
    popover->anchorLayout().setWidgets({anchor.outer});
    popover->anchorLayout().setItemAlignment(0, toQtAlignment(Alignment::center, anchor.flex));
    place(anchor);
    std::vector<QWidget*> content;
    for (std::size_t i = 1; i < element.children.size(); ++i) {
        content.push_back(element.children[i]->outer);
        place(*element.children[i]);
    }
    syncBoxLayout(popover->contentLayout(), content);
    popover->setBackground(own.color(Color::windowBackground));
    popover->setArrowEdge(node.props.popoverArrowEdge);
    const Binding<bool> presented = node.props.isExpanded;
    popover->setOnDismiss([presented] {
        if (presented.set) presented.set(false);
    });
    // Comes last, so that content, background, arrow edge and dismiss handler are in place before
    // the popup can open.
    popover->setPresented(!content.empty());
    // Only the anchor takes room in the surrounding layout, so the content's growth is left out.
    return anchor.flex;
}

Flex RenderPass::applyScroll(Element& element, const Node& node, const RenderContext& own) {
    auto* scroll = static_cast<ScrollWidget*>(element.core);
    scroll->setAxis(node.props.scrollAxis, node.props.showsIndicators, own.appearance);
    RenderContext childContext = own;
    childContext.stackAxis.reset();
    element.children = reconcileChildren(std::move(element.children), node.children, childContext);
    // Only the first child is shown as the scrolled content.
    if (!element.children.empty()) {
        scroll->setContent(element.children.front()->outer);
        place(*element.children.front());
    }
    // The viewport fills its room however small the content is.
    return {true, true};
}

Flex RenderPass::applyButton(Element& element, const Node& node, const RenderContext& own) {
    auto* button = static_cast<ButtonWidget*>(element.core);
    ButtonWidget::Look look;
    look.style = node.props.buttonStyle;
    // The default look needs both the shortcut and a style that allows it: a link button with
    // defaultAction still answers to Return below but is not drawn as the default.
    look.isDefault = node.props.keyboardShortcut == KeyboardShortcut::defaultAction &&
                     (look.style == ButtonStyle::automatic || look.style == ButtonStyle::bordered);
    look.size = own.controlSize;
    look.tint = own.color(node.props.tint.value_or(Color::accent));
    look.appearance = own.appearance;
    button->setLook(look);
    button->setOnClick(node.props.action);
    switch (node.props.keyboardShortcut) {
    case KeyboardShortcut::defaultAction:
        button->setShortcut(QKeySequence(Qt::Key_Return));
        break;
    case KeyboardShortcut::cancelAction:
        button->setShortcut(QKeySequence(Qt::Key_Escape));
        break;
    case KeyboardShortcut::none:
        // The widget may have had a shortcut from an earlier update, so none has to clear it with
        // an empty sequence.
        button->setShortcut(QKeySequence());
        break;
    }

    // The label: the label view, or the title as a text in the control's font.
    RenderContext labelContext = own;
    labelContext.stackAxis.reset();
    // Fixes the font in the context, so a label view that names no font of its own gets the
    // control's font for this size.
    labelContext.font = controlFont(own);
    // White is for labels on a filled button, and link labels take the tint. The remaining styles
    // keep the inherited foreground.
    if (look.isDefault || look.style == ButtonStyle::borderedProminent)
        labelContext.foreground = Color::white;
    if (look.style == ButtonStyle::link) labelContext.foreground = node.props.tint.value_or(Color::accent);
    // Holds exactly one node in either case, the first child or a text made from the title, which
    // is what lets front() be used below.
    std::vector<Node> label;
    if (!node.children.empty()) {
        label.push_back(node.children.front());
    } else {
        label.push_back(Text(node.text).lineLimit(1));
    }
    element.children = reconcileChildren(std::move(element.children), label, labelContext);
    Element& face = *element.children.front();
    button->labelLayout().setWidgets({face.outer});
    button->labelLayout().setContentFlex(face.flex);
    place(face);
    // The button grows just as its label does, so a label with a spacer can make a wide button.
    return face.flex;
}

void RenderPass::applyMenu(Element& element, const Node& node, const RenderContext& own) {
    auto* menu = static_cast<MenuWidget*>(element.core);
    menu->setLook(qstr(node.text), node.props.menuStyle, toQFont(controlFont(own)), own.foregroundColor());
    // Menu items are data, not child elements, so nothing is reconciled. Rebuilding the entries on
    // each update re-reads the bindings, which keeps check marks current. The false means that no
    // disabling is inherited at the top level.
    menu->setEntries(menuEntries(node.children, false));
}

Flex RenderPass::applyDisclosure(Element& element, const Node& node, const RenderContext& own) {
    auto* disclosure = static_cast<DisclosureWidget*>(element.core);
    const Binding<bool> expanded = node.props.isExpanded;
    disclosure->setHeader(qstr(node.text), expanded.get ? expanded.get() : false, toQFont(controlFont(own)),
                          own.foregroundColor());
    disclosure->setOnToggle([expanded](bool on) {
        if (expanded.set) expanded.set(on);
    });
    RenderContext childContext = own;
    // The content is a vertical stack, so a divider directly inside is drawn horizontally.
    childContext.stackAxis = Axis::vertical;
    element.children = reconcileChildren(std::move(element.children), node.children, childContext);
    std::vector<QWidget*> widgets;
    for (const auto& child : element.children)
        widgets.push_back(child->outer);
    syncBoxLayout(disclosure->contentLayout(), widgets);
    for (const auto& child : element.children) {
        // Needs the widgets already in the layout, since setAlignment finds nothing to change
        // otherwise. Rows sit at the leading edge unless they grow in width.
        disclosure->contentLayout().setAlignment(
            child->outer, toQtAlignment(Alignment::leading, {child->flex.horizontal, true}));
        place(*child);
    }
    // Width follows the rows, but growth in height is never passed on, even when a row asks for
    // it.
    return {anyFlex(element.children).horizontal, false};
}

void RenderPass::applySheet(Element& element, const Node& node, const RenderContext& own) {
    auto* sheet = static_cast<SheetWidget*>(element.core);
    // The content is laid out in the sheet's own window, not in the presenting view's stack.
    RenderContext childContext = own;
    childContext.stackAxis.reset();
    element.children = reconcileChildren(std::move(element.children), node.children, childContext);
    std::vector<QWidget*> widgets;
    for (const auto& child : element.children)
        widgets.push_back(child->outer);
    syncBoxLayout(sheet->contentLayout(), widgets);
    for (const auto& child : element.children)
        place(*child);
    sheet->setBackground(own.color(Color::windowBackground));
    const Binding<bool> presented = node.props.isPresented;
    sheet->setOnDismiss([presented] {
        if (presented.set) presented.set(false);
    });
    // The sheet is open exactly while the node has children; isPresented is only written, on
    // dismissal. Called last so that the window opens with its content, background and handler
    // set.
    sheet->setPresented(!element.children.empty());
}

} // namespace qc
