/*
 * Fits Qt's stock controls to state that is held elsewhere: setters push titles, options and
 * values in, and user input goes out through stored callbacks. A control does not treat its own
 * change as final; the next setter call decides what is shown. Setters compare before they replace
 * things, because replacing would disturb an open menu, a cursor or a layout. Callbacks are copied
 * before they are called, so one that installs a new callback does not destroy the function that
 * is still running.
 */
#include "adapters/qt/StandardControls.h"

#include "adapters/qt/GraphicWidgets.h"
#include "adapters/qt/TextWidget.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace qc {

namespace {

// A title colour that fades while the control is disabled, as the kit's own views do.
void setButtonText(QPalette& palette, const QColor& color) {
    // Without a group, setColor() writes the active, inactive and disabled groups alike, so the
    // faded colour has to be set after it.
    palette.setColor(QPalette::ButtonText, color);
    QColor faded = color;
    faded.setAlphaF(color.alphaF() * static_cast<float>(kDisabledOpacity));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
}

// A description of the menu's shape and titles: when it is unchanged, the QMenu can stay as it is.
void describe(const std::vector<MenuEntry>& entries, QString& out) {
    // Appends to out, one line per entry, with submenus in brackets. An enabled, uncheckable
    // action "Cut" becomes "0:Cut+." and a checked one "0:Cut+x". The callback is left out, as
    // std::function values cannot be compared; setEntries() therefore replaces callbacks even when
    // the description is equal.
    for (const MenuEntry& entry : entries) {
        out += QString::number(static_cast<int>(entry.kind)) + QLatin1Char(':') + entry.title +
               (entry.enabled ? QLatin1Char('+') : QLatin1Char('-')) +
               (entry.checkable ? (entry.checked ? QLatin1Char('x') : QLatin1Char('o')) : QLatin1Char('.'));
        if (!entry.entries.empty()) {
            out += QLatin1Char('[');
            describe(entry.entries, out);
            out += QLatin1Char(']');
        }
        out += QLatin1Char('\n');
    }
}

// Lists callbacks depth first, in the order in which fill() numbers the actions, so slot n belongs
// to the QAction holding n. The two walks must change together, and they agree as long as only
// submenus carry entries. An action with an empty callback still takes a slot, or the later ones
// would shift.
void collectActions(const std::vector<MenuEntry>& entries, std::vector<std::function<void()>>& out) {
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::action) out.push_back(entry.run);
        collectActions(entry.entries, out);
    }
}

// Builds the menu recursively. The counter is passed by reference so that numbering runs on
// through submenus: an action, a submenu of two actions and another action get 0, then 1 and 2,
// then 3. Separators, headings and submenu titles take no number.
void fill(QMenu& menu, const std::vector<MenuEntry>& entries, int& next,
          const std::function<void(int)>& trigger) {
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            menu.addSeparator();
            break;
        case MenuEntry::Kind::heading: {
            QAction* heading = menu.addAction(entry.title);
            heading->setEnabled(false);
            break;
        }
        case MenuEntry::Kind::submenu: {
            QMenu* sub = menu.addMenu(entry.title);
            sub->setEnabled(entry.enabled);
            fill(*sub, entry.entries, next, trigger);
            break;
        }
        case MenuEntry::Kind::action: {
            QAction* action = menu.addAction(entry.title);
            action->setEnabled(entry.enabled);
            action->setCheckable(entry.checkable);
            action->setChecked(entry.checked);
            const int index = next++;
            // The index is captured by value because next moves on. The action holds a position
            // rather than the callback itself, which lets setEntries() swap callbacks under an
            // existing menu.
            QObject::connect(action, &QAction::triggered, &menu, [trigger, index] { trigger(index); });
            break;
        }
        }
    }
}

} // namespace

// MenuWidget

MenuWidget::MenuWidget(QWidget* parent) : QToolButton(parent), menu_(new QMenu(this)) {
    setMenu(menu_);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

namespace {
constexpr int kMenuPadding = 8;  // either side, in points
constexpr int kMenuGap = 5;      // between the title and the chevron
constexpr int kMenuChevron = 7;  // the chevron's width
constexpr int kMenuVertical = 4; // above and below the title
} // namespace

// Adds up the same pieces that paintEvent() places from the left. A title 40 wide gives 8 + 40 + 5
// + 7 + 8 = 68; the chevron is then drawn from 53 to 60, with the padding left after it. Change
// both together.
QSize MenuWidget::sizeHint() const {
    const QFontMetrics metrics(font());
    return {kMenuPadding + metrics.horizontalAdvance(text()) + kMenuGap + kMenuChevron + kMenuPadding,
            metrics.height() + 2 * kMenuVertical};
}

void MenuWidget::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the button's face (the hover panel of a borderless one) and nothing else.
    option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    // The disabled group holds the faded colour that setLook() stored through setButtonText().
    const QColor ink =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    painter.setPen(ink);
    painter.drawText(QRect(kMenuPadding, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double left = kMenuPadding + textWidth + kMenuGap;
    const double middle = height() / 2.0;
    const QPointF chevron[] = {
        {left, middle - 1.5}, {left + kMenuChevron / 2.0, middle + 2}, {left + kMenuChevron, middle - 1.5}};
    painter.drawPolyline(chevron, 3);
}

void MenuWidget::setEntries(std::vector<MenuEntry> entries) {
    QString shape;
    describe(entries, shape);
    // Replaced before the shape is compared: with equal titles the old QActions stay, and their
    // indices must lead to the new callbacks.
    actions_.clear();
    collectActions(entries, actions_);
    if (shape == shape_) return;
    shape_ = shape;
    menu_->clear();
    int next = 0;
    fill(*menu_, entries, next, [this](int index) {
        // The callback may be empty. It is copied out of actions_ because running it may lead back
        // into setEntries(), which clears that vector.
        if (index < static_cast<int>(actions_.size()) && actions_[static_cast<std::size_t>(index)]) {
            auto run = actions_[static_cast<std::size_t>(index)];
            run();
        }
    });
}

void MenuWidget::setLook(const QString& title, MenuStyle style, const QFont& font, const QColor& color) {
    setText(title);
    setAutoRaise(style == MenuStyle::borderlessButton);
    if (this->font() != font) setFont(font);
    QPalette palette = this->palette();
    if (palette.color(QPalette::ButtonText) != color) {
        setButtonText(palette, color);
        setPalette(palette);
    }
}

// PickerWidget

PickerWidget::PickerWidget(QWidget* parent) : QWidget(parent), title_(new TextWidget(this)) {
    // The row starts with the title alone; rebuild() appends the control behind it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(title_);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

void PickerWidget::setPicker(const QString& title, bool titleHidden, PickerStyle style,
                             const std::vector<Option>& options, const QString& selection, const QFont& font,
                             const QColor& color) {
    title_->setText(title);
    title_->setTextFont(font);
    title_->setColor(color);
    title_->setLineLimit(1);
    title_->setVisible(!titleHidden && !title.isEmpty());
    // The test for a missing control matters on the first call: an automatic style with no options
    // equals the defaults, and nothing would be built otherwise.
    if (style != style_ || options != options_ || !control_) {
        style_ = style;
        options_ = options;
        rebuild();
    }
    updating_ = true;
    // Stays -1 when no option has the selected tag, which leaves a combo box without a current
    // item. If several options share the tag, the last one wins.
    int index = -1;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        if (options_[i].tag == selection) index = static_cast<int>(i);
    }
    if (combo_) combo_->setCurrentIndex(index);
    if (group_) {
        for (QAbstractButton* button : group_->buttons())
            button->setChecked(group_->id(button) == index);
    }
    if (control_ && control_->font() != font) control_->setFont(font);
    updating_ = false;
}

// Deleting the control also deletes the buttons and the button group, which are its children, and
// takes it out of the row. The combo_ and group_ pointers refer to the control or into it, so they
// are cleared with it; setPicker() tells by them which kind exists.
void PickerWidget::rebuild() {
    delete control_;
    control_ = nullptr;
    combo_ = nullptr;
    group_ = nullptr;
    auto* row = qobject_cast<QHBoxLayout*>(layout());
    if (style_ == PickerStyle::automatic || style_ == PickerStyle::menu) {
        combo_ = new QComboBox(this);
        for (const Option& option : options_)
            combo_->addItem(option.title);
        // QComboBox emits activated for a choice by the user, whereas currentIndexChanged would
        // also fire when setPicker() sets the index.
        connect(combo_, &QComboBox::activated, this, [this](int index) { choose(index); });
        control_ = combo_;
    } else {
        control_ = new QWidget(this);
        group_ = new QButtonGroup(control_);
        group_->setExclusive(true);
        auto* box = new QBoxLayout(
            style_ == PickerStyle::segmented ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, control_);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(style_ == PickerStyle::segmented ? 0 : 4);
        for (std::size_t i = 0; i < options_.size(); ++i) {
            QAbstractButton* button = nullptr;
            if (style_ == PickerStyle::segmented) {
                auto* segment = new QToolButton(control_);
                segment->setCheckable(true);
                segment->setText(options_[i].title);
                button = segment;
            } else {
                button = new QRadioButton(options_[i].title, control_);
            }
            // The button's id is its option's index, which setPicker() compares and choose() looks
            // up.
            group_->addButton(button, static_cast<int>(i));
            box->addWidget(button);
        }
        connect(group_, &QButtonGroup::idClicked, this, [this](int index) { choose(index); });
    }
    row->addWidget(control_);
}

// Reports the tag without recording it: the click has already changed the control, and the next
// setPicker() brings it into line with the selection it is given.
void PickerWidget::choose(int index) {
    if (updating_ || index < 0 || index >= static_cast<int>(options_.size()) || !onSelect_) return;
    auto select = onSelect_;
    select(options_[static_cast<std::size_t>(index)].tag);
}

// TextFieldWidget

TextFieldWidget::TextFieldWidget(QWidget* parent) : QLineEdit(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The signal textEdited is not sent for setText(), so setValue() needs no guard against
    // reporting its own change, unlike the text editor below.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onEdit_) {
            auto edit = onEdit_;
            edit(text);
        }
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (onSubmit_) {
            auto submit = onSubmit_;
            submit();
        }
    });
}

void TextFieldWidget::setValue(const QString& value) {
    if (text() != value) setText(value);
}

// TextEditorWidget

TextEditorWidget::TextEditorWidget(QWidget* parent) : QPlainTextEdit(parent) {
    // The platform's text editor has no bezel: views draw one around it when they want one.
    setFrameShape(QFrame::NoFrame);
    // textChanged also fires for setPlainText(), so updating_ keeps setValue() from reporting a
    // value back to where it came from.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (updating_ || !onEdit_) return;
        auto edit = onEdit_;
        edit(toPlainText());
    });
}

void TextEditorWidget::setValue(const QString& value) {
    // Setting equal text again would reset the cursor and the undo history on each evaluation
    // while the user types.
    if (toPlainText() == value) return;
    updating_ = true;
    setPlainText(value);
    updating_ = false;
}

// DisclosureWidget

DisclosureWidget::DisclosureWidget(QWidget* parent)
    : QWidget(parent), header_(new QToolButton(this)), content_(new QWidget(this)),
      contentLayout_(new QVBoxLayout(content_)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    header_->setAutoRaise(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setArrowType(Qt::RightArrow);
    column->addWidget(header_, 0, Qt::AlignLeft);
    contentLayout_->setContentsMargins(16, 0, 0, 0);
    column->addWidget(content_);
    // Matches the initial expanded_ of false, until setHeader() says otherwise.
    content_->hide();
    // A click asks for the opposite state but changes neither expanded_ nor the content. If the
    // receiver does not answer with setHeader(), the group stays as it was.
    connect(header_, &QToolButton::clicked, this, [this] {
        if (onToggle_) {
            auto toggle = onToggle_;
            toggle(!expanded_);
        }
    });
}

void DisclosureWidget::setHeader(const QString& title, bool expanded, const QFont& font,
                                 const QColor& color) {
    header_->setText(title);
    if (header_->font() != font) header_->setFont(font);
    QPalette palette = header_->palette();
    setButtonText(palette, color);
    header_->setPalette(palette);
    expanded_ = expanded;
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
}

} // namespace qc
