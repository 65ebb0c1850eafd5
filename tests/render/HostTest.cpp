/*
 * Drives a QtHost with a scene that builds a node tree from plain values, then changes those
 * values or sends input, and looks at both the widgets and the values afterwards. The update tests
 * hold to one rule: a node that stays from one evaluation to the next keeps its very widget,
 * compared by pointer, and with it the scroll position, focus and cursor that the tree knows
 * nothing about. The input tests follow the other direction, from a click or key through a binding
 * or handler to the value. A change to a plain value has to be announced with scene.changed(), and
 * runLoop.runUntilIdle() must run before its effect is checked.
 */
#include "RenderFixture.h"

#include "adapters/qt/ControlWidgets.h"
#include "adapters/qt/GraphicWidgets.h"
#include "adapters/qt/StandardControls.h"
#include "adapters/qt/TextWidget.h"
#include "kit/Builders.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>

namespace qc::test {
namespace {

// Finds by prefix, so "Count" matches the counter whatever its number. The first match is
// returned, and null when there is none, which the tests also use to see that a row has gone.
TextWidget* textShowing(const QWidget& root, const QString& prefix) {
    for (TextWidget* text : widgetsOf<TextWidget>(root)) {
        if (text->text().startsWith(prefix)) return text;
    }
    return nullptr;
}

// A view that changes: a counter shown in a text, a row shown only sometimes, rows by id, a scroll area.
struct Changing {
    int count = 0;
    bool extraShown = false;
    std::vector<std::string> rows{"a", "b", "c"};

    // The background's opacity follows the count, 0.1 when even and 0.2 when odd, so one step
    // changes a fill as well as a text. Thirty lines in a height of 60 leave the scroll area
    // something to scroll.
    Node tree() const {
        std::vector<Node> lines;
        for (int i = 0; i < 30; ++i)
            lines.push_back(Text("Line " + std::to_string(i)));
        return VStack(6, {Text("Count " + std::to_string(count))
                              .padding(4)
                              .background(Color::blue.opacity(count % 2 ? 0.2 : 0.1)),
                          When(extraShown, Text("Extra")), Text("Last"),
                          VStack(2, ForEach(
                                        rows, [](const std::string& id) { return id; },
                                        [](const std::string& id) { return Text("Row " + id); })),
                          ScrollView(VStack(2, lines)).frame(Frame{.height = 60})});
    }
};

// Three updates run one after another on the same host, so each starts from the widgets the one
// before it left.
TEST(QtHostUpdate, KeepsTheWidgetsOfNodesThatStay) {
    SimRunLoop runLoop;
    Changing model;
    Scene scene([&] { return model.tree(); });
    QtHost host(runLoop);
    host.show(scene);
    QWidget& window = *host.widget();
    grabWidget(window, 240);

    TextWidget* counter = textShowing(window, "Count");
    TextWidget* last = textShowing(window, "Last");
    TextWidget* rowA = textShowing(window, "Row a");
    auto* scroll = widgetsOf<ScrollWidget>(window).front();
    ASSERT_TRUE(counter && last && rowA && scroll);
    // The model does not hold this position, so finding 40 again later means the scroll area was
    // neither rebuilt nor reset.
    scroll->verticalScrollBar()->setValue(40);

    // Texts and fills change: every widget stays, and shows the new values.
    model.count = 1;
    scene.changed();
    runLoop.runUntilIdle();
    // One evaluation came from showing the scene and one from this change. Nothing built in the
    // last render means that every node was brought up to date in place.
    EXPECT_EQ(host.evaluationCount(), 2u);
    EXPECT_EQ(host.renderer().builtLastRender(), 0u);
    EXPECT_EQ(textShowing(window, "Count"), counter);
    EXPECT_EQ(counter->text(), QStringLiteral("Count 1"));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);

    // A view appears in its placeholder's place: one node is built, its neighbours keep their widgets.
    model.extraShown = true;
    scene.changed();
    runLoop.runUntilIdle();
    EXPECT_EQ(host.renderer().builtLastRender(), 1u);
    EXPECT_NE(textShowing(window, "Extra"), nullptr);
    EXPECT_EQ(textShowing(window, "Last"), last);
    EXPECT_EQ(textShowing(window, "Count"), counter);

    // Rows with ids follow their ids when reordered; a new id is built, a removed one goes.
    model.rows = {"c", "d", "a"};
    // From a, b, c to c, d, a: the rows a and c are kept and moved, b goes and d is new, so
    // exactly one node is built.
    scene.changed();
    runLoop.runUntilIdle();
    settleWidgets();
    EXPECT_EQ(host.renderer().builtLastRender(), 1u);
    EXPECT_EQ(textShowing(window, "Row a"), rowA);
    EXPECT_EQ(textShowing(window, "Row b"), nullptr);
    grabWidget(window, 240);
    TextWidget* rowC = textShowing(window, "Row c");
    ASSERT_NE(rowC, nullptr);
    // Both positions are taken in the window's coordinates, which hold whatever parents the rows
    // have. The kept row a must now lie below c, not merely still exist.
    EXPECT_LT(rowC->mapTo(&window, QPoint()).y(), rowA->mapTo(&window, QPoint()).y());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
}

// A field and a scroll area that a condition outlines, pads, tints or fades, as a form marks what it
// refuses.
struct MarkedForm {
    std::string email;
    // Changes the node in place, so one form can serve each modifier under test.
    std::function<void(Node&)> mark; // applied while marked
    bool marked = false;

    // The binding holds this, so the form must stay where it is while a tree made here is in use.
    // The marks are applied before the nodes are moved into the stack; afterwards field and scroll
    // would be empty shells.
    Node tree() {
        Node field =
            TextField("E-mail", Binding<std::string>{[this] { return email; },
                                                     [this](std::string v) { email = std::move(v); }});
        std::vector<Node> lines;
        for (int i = 0; i < 30; ++i)
            lines.push_back(Text("Line " + std::to_string(i)));
        Node scroll = ScrollView(VStack(2, lines)).frame(Frame{.height = 60});
        if (marked) {
            mark(field);
            mark(scroll);
        }
        return VStack(6, {std::move(field), std::move(scroll), Text("Last")});
    }
};

TEST(QtHostUpdate, AModifierThatComesAndGoesKeepsTheWidgetItWraps) {
    struct Case {
        const char* name;
        std::function<void(Node&)> mark;
    };
    const std::vector<Case> cases{
        {"an overlay", [](Node& n) { n.overlay(RoundedRectangle(6).stroke(Color::red, 1)); }},
        {"padding", [](Node& n) { n.padding(4); }},
        {"a background", [](Node& n) { n.background(Color::red.opacity(0.1)); }},
        {"opacity", [](Node& n) { n.opacity(0.5); }},
        {"several at once",
         [](Node& n) { n.padding(2).background(Capsule().fill(Color::red)).opacity(0.8); }},
    };
    // Each case gets its own run loop, form and host, so no widget or scroll position carries over
    // from the modifier before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRunLoop runLoop;
        MarkedForm form;
        form.mark = c.mark;
        Scene scene([&] { return form.tree(); });
        QtHost host(runLoop);
        host.show(scene);
        QWidget& window = *host.widget();
        grabWidget(window, 240);
        // Qt gives the keyboard focus to a widget of the active window, so the focus check below
        // needs this first.
        QApplication::setActiveWindow(&window);

        auto* field = widgetsOf<TextFieldWidget>(window).front();
        auto* scroll = widgetsOf<ScrollWidget>(window).front();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        // The key code is 0 because the field types the text that the event carries, not the key.
        for (const QChar ch : QStringLiteral("me@")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
        }
        runLoop.runUntilIdle();
        scroll->verticalScrollBar()->setValue(40);
        // Counted while unmarked, so that shapes already in the window do not disturb the
        // comparison below.
        const std::size_t shapes = widgetsOf<ShapeWidget>(window).size();

        // The first round puts the wrapper on, the second takes it off, and the third puts it on
        // again over widgets that have been through both.
        for (const bool marked : {true, false, true}) {
            SCOPED_TRACE(marked ? "marked" : "unmarked");
            form.marked = marked;
            scene.changed();
            runLoop.runUntilIdle();
            grabWidget(window, 240);
            // Comparing whole lists shows two things at once: the field is the same object, and no
            // second one was left beside it.
            EXPECT_EQ(widgetsOf<TextFieldWidget>(window), std::vector<TextFieldWidget*>{field});
            EXPECT_EQ(widgetsOf<ScrollWidget>(window), std::vector<ScrollWidget*>{scroll});
            EXPECT_EQ(field->text(), QStringLiteral("me@"));
            EXPECT_EQ(field->cursorPosition(), 3);
            EXPECT_TRUE(field->hasFocus());
            // Qt hides a widget that is moved to another parent until it is shown again, and a
            // hidden widget loses the focus. Wrapping must therefore leave the field both focused
            // and visible, not just alive.
            EXPECT_TRUE(field->isVisible());
            EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
            // The name is a plain C string; making one side a std::string compares the characters
            // instead of the addresses.
            if (c.name == std::string("an overlay")) {
                // Two more while marked: one outline for the field and one for the scroll area.
                EXPECT_EQ(widgetsOf<ShapeWidget>(window).size(), shapes + (marked ? 2 : 0))
                    << "the outlines come and go";
            }
        }
        // Typing goes on in the same field.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(field, &press);
        // The x joins the text typed before the first mark, and it reaches the model: the binding
        // still works after three changes of wrapper.
        EXPECT_EQ(form.email, "me@x");
    }
}

// A switch in a card with an outline drawn over it, as the popover's rows are.
struct SwitchCard {
    bool on = false;
    bool disabled = false;
    // Counts calls of the setter, not changes of the value. A disabled switch that wrote false
    // over false would leave the value as expected, and only this count would show it.
    int writes = 0;

    Node tree() {
        return HStack({Text("Studio Backdrop"), Spacer(),
                       Toggle("Studio Backdrop", Binding<bool>{[this] { return on; },
                                                               [this](bool value) {
                                                                   on = value;
                                                                   ++writes;
                                                               }})
                           .toggleStyle(ToggleStyle::switchStyle)
                           .labelsHidden()
                           .disabled(disabled)})
            .padding(10)
            .background(RoundedRectangle(12, CornerStyle::continuous).fill(Color::primary.opacity(0.04)))
            .overlay(RoundedRectangle(12, CornerStyle::continuous).stroke(Color::primary.opacity(0.06), 1));
    }
};

TEST(QtHostInput, ClickingASwitchWritesItsBinding) {
    struct Case {
        const char* name;
        bool disabled;
        // The value expected after each of two clicks: on and off again when enabled, off both
        // times when disabled.
        std::vector<bool> afterEachClick;
    };
    for (const Case& c : {Case{"enabled", false, {true, false}}, Case{"disabled", true, {false, false}}}) {
        SCOPED_TRACE(c.name);
        SimRunLoop runLoop;
        SwitchCard card;
        card.disabled = c.disabled;
        Scene scene([&] {
            Node tree = card.tree();
            return tree;
        });
        QtHost host(runLoop);
        host.show(scene);
        grabWidget(*host.widget(), 300);
        auto* toggle = widgetsOf<ToggleWidget>(*host.widget()).front();
        for (bool expected : c.afterEachClick) {
            // The click lands on the switch itself, through the outline drawn over it.
            EXPECT_EQ(clickAt(*host.widget(), centreOf(*toggle, *host.widget())), toggle);
            scene.changed(); // the binding writes plain members here; a model would announce itself
            runLoop.runUntilIdle();
            EXPECT_EQ(card.on, expected);
            // Checked after the new evaluation, so the widget must agree with the value the
            // binding reads back, not only with the click.
            EXPECT_EQ(toggle->isOn(), expected);
        }
        // The disabled switch is hit by both clicks too, but must not write.
        EXPECT_EQ(card.writes, c.disabled ? 0 : 2);
    }
}

TEST(QtHostInput, TapsAndHoverReachTheirHandlers) {
    SimRunLoop runLoop;
    // Declared before the scene and the host, so what the handlers hold by reference outlives
    // them.
    int taps = 0;
    std::vector<bool> hovers;
    Scene scene([&] {
        return VStack({Text("Tap me")
                           .padding(8)
                           .background(Capsule().fill(Color::blue.opacity(0.1)))
                           .onTap([&] { ++taps; })
                           .onHover([&](bool inside) { hovers.push_back(inside); })
                           .help("Taps count")});
    });
    QtHost host(runLoop);
    host.show(scene);
    grabWidget(*host.widget(), 200);
    // The row is known by its tooltip, which comes from help(); the text inside it has none of its
    // own to find.
    QWidget* row = nullptr;
    for (QWidget* widget : widgetsOf<QWidget>(*host.widget())) {
        if (widget->toolTip() == QStringLiteral("Taps count")) row = widget;
    }
    ASSERT_NE(row, nullptr);

    // The handler belongs to the node around the text, so a click on the text itself still has to
    // reach it.
    clickAt(*host.widget(), centreOf(*textShowing(*host.widget(), "Tap me"), *host.widget()));
    EXPECT_EQ(taps, 1);
    // No real pointer moves here, so the enter and leave events are made by hand and sent straight
    // to the row, in the order a pointer would cause them.
    QEnterEvent enter(QPointF(1, 1), row->mapToGlobal(QPointF(1, 1)), row->mapToGlobal(QPointF(1, 1)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &enter);
    QApplication::sendEvent(row, &leave);
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
}

// The standard controls report what the user does through the view's bindings and actions, and keep
// their widget (and the text being typed) across the evaluations that follow.
TEST(QtHostInput, MenusPickersAndFieldsReportThroughTheirBindings) {
    SimRunLoop runLoop;
    // The disabled item would add 100, so a mistaken run of its action could not pass for one more
    // export.
    int exports = 0;
    std::string kind = "bug";
    std::string email;
    Scene scene([&] {
        return VStack(
            {Menu("Actions", {Button("Export", [&] { ++exports; }), Divider(),
                              Button("Disabled", [&] { exports += 100; }).disabled()}),
             Picker("Kind", Binding<std::string>{[&] { return kind; }, [&](std::string v) { kind = v; }},
                    {Text("Bug").tag("bug"), Text("Idea").tag("idea")})
                 .pickerStyle(PickerStyle::segmented),
             TextField("E-mail",
                       Binding<std::string>{[&] { return email; }, [&](std::string v) { email = v; }})});
    });
    QtHost host(runLoop);
    host.show(scene);
    QWidget& window = *host.widget();
    grabWidget(window, 300);

    auto* menu = widgetsOf<MenuWidget>(window).front();
    const QList<QAction*> items = menu->menu().actions();
    // Export, the divider and the disabled item, in the order given. Stops here if the count is
    // wrong, as the items are read by index below.
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_FALSE(items[2]->isEnabled());
    // Triggered directly, so the menu need not be opened.
    items[0]->trigger();
    EXPECT_EQ(exports, 1);

    QAbstractButton* idea = nullptr;
    for (QAbstractButton* button : widgetsOf<QAbstractButton>(window)) {
        if (button->text() == QStringLiteral("Idea")) idea = button;
    }
    ASSERT_NE(idea, nullptr);
    clickAt(window, centreOf(*idea, window));
    // The binding receives the tag of the chosen text, "idea", and not the "Idea" shown on the
    // button.
    EXPECT_EQ(kind, "idea");

    auto* field = widgetsOf<TextFieldWidget>(window).front();
    for (const QChar c : QStringLiteral("me@")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    EXPECT_EQ(email, "me@");
    scene.changed();
    runLoop.runUntilIdle();
    EXPECT_EQ(widgetsOf<TextFieldWidget>(window).front(), field);
    EXPECT_EQ(field->text(), QStringLiteral("me@"));
    EXPECT_EQ(field->cursorPosition(), 3);
    // The new evaluation read "idea" back through the binding, and the picker must still show that
    // choice.
    EXPECT_TRUE(idea->isChecked());
}

} // namespace
} // namespace qc::test
