#pragma once

#include "kit/ControlStyles.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <vector>

class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QMenu;

namespace qc {

class TextWidget;

// An entry of a pull-down menu.
struct MenuEntry {
    enum class Kind { action, separator, submenu, heading };
    Kind kind = Kind::action;
    QString title;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    std::function<void()> run;
    std::vector<MenuEntry> entries; // a submenu's
};

// A pull-down menu: a tool button that opens a QMenu. The menu is rebuilt only when its entries change
// shape or titles; otherwise only their actions are replaced, so an open menu stays open.
class MenuWidget final : public QToolButton {
    Q_OBJECT

public:
    explicit MenuWidget(QWidget* parent = nullptr);

    void setEntries(std::vector<MenuEntry> entries);
    void setLook(const QString& title, MenuStyle style, const QFont& font, const QColor& color);
    QMenu& menu() { return *menu_; }

    // The title with room around it and a small chevron of its own after it: the style's indicator of
    // a tool button's menu is drawn over the title's last letters.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* menu_;
    QString shape_;
    std::vector<std::function<void()>> actions_; // in menu order; each QAction holds its index
};

// A picker: a pop-up button, a row of segments or a column of radio buttons, with its title in front
// unless hidden. The choice is reported by tag; the shown choice follows the binding at evaluation.
class PickerWidget final : public QWidget {
    Q_OBJECT

public:
    struct Option {
        QString tag;
        QString title;
        bool operator==(const Option&) const = default;
    };

    explicit PickerWidget(QWidget* parent = nullptr);

    void setPicker(const QString& title, bool titleHidden, PickerStyle style,
                   const std::vector<Option>& options, const QString& selection, const QFont& font,
                   const QColor& color);
    void setOnSelect(std::function<void(const QString&)> onSelect) { onSelect_ = std::move(onSelect); }
    PickerStyle style() const { return style_; }

private:
    void rebuild();
    void choose(int index);

    TextWidget* title_;
    QWidget* control_ = nullptr;
    QComboBox* combo_ = nullptr;
    QButtonGroup* group_ = nullptr;
    PickerStyle style_ = PickerStyle::automatic;
    std::vector<Option> options_;
    bool updating_ = false;
    std::function<void(const QString&)> onSelect_;
};

// A one-line text field; edits and Return are reported, the text follows the binding at evaluation
// (set only when it differs, so the cursor stays put while typing).
class TextFieldWidget final : public QLineEdit {
    Q_OBJECT

public:
    explicit TextFieldWidget(QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setOnEdit(std::function<void(const QString&)> onEdit) { onEdit_ = std::move(onEdit); }
    void setOnSubmit(std::function<void()> onSubmit) { onSubmit_ = std::move(onSubmit); }

private:
    std::function<void(const QString&)> onEdit_;
    std::function<void()> onSubmit_;
};

// A multi-line plain text editor, bound like the text field.
class TextEditorWidget final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextEditorWidget(QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setOnEdit(std::function<void(const QString&)> onEdit) { onEdit_ = std::move(onEdit); }

    QSize sizeHint() const override { return {200, 80}; }

private:
    bool updating_ = false;
    std::function<void(const QString&)> onEdit_;
};

// A disclosure group: a header with an arrow and the title, then its content while expanded.
class DisclosureWidget final : public QWidget {
    Q_OBJECT

public:
    explicit DisclosureWidget(QWidget* parent = nullptr);

    void setHeader(const QString& title, bool expanded, const QFont& font, const QColor& color);
    void setOnToggle(std::function<void(bool)> onToggle) { onToggle_ = std::move(onToggle); }
    QBoxLayout& contentLayout() { return *contentLayout_; }
    bool expanded() const { return expanded_; }

private:
    QToolButton* header_;
    QWidget* content_;
    QBoxLayout* contentLayout_;
    bool expanded_ = false;
    std::function<void(bool)> onToggle_;
};

} // namespace qc
