/*
 * Shows an alert as a message box, blocks until it closes, and reports the answer as a position in
 * the alert's button list together with the check box state.
 */
#include "adapters/qt/QtAlerts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace qc {

namespace {
QMessageBox::Icon iconFor(AlertStyle style) {
    switch (style) {
    case AlertStyle::informational:
        return QMessageBox::Information;
    case AlertStyle::warning:
        return QMessageBox::Warning;
    case AlertStyle::critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}
} // namespace

AlertResponse QtAlerts::runModal(const Alert& alert) {
    QMessageBox box;
    box.setIcon(iconFor(alert.style));
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    // Filled in the alert's order, so that a position here is the index to answer with.
    std::vector<QPushButton*> buttons;
    QPushButton* escape = nullptr;
    QPushButton* cancel = nullptr;
    for (const auto& b : alert.buttons) {
        QPushButton* button = box.addButton(QString::fromStdString(b.title), QMessageBox::ActionRole);
        buttons.push_back(button);
        if (b.keyEquivalent == "\r") box.setDefaultButton(button);
        if (b.keyEquivalent == "\x1b") escape = button;
        // The first button titled Cancel counts, whereas the last one with the Escape key does.
        if (b.title == "Cancel" && !cancel) cancel = button;
    }
    // An alert without buttons still gets one to close it, which answers 0 and keeps
    // buttons.back() below valid.
    if (buttons.empty()) buttons.push_back(box.addButton(QMessageBox::Ok));
    box.setEscapeButton(escape ? escape : cancel);
    QCheckBox* check = nullptr;
    if (alert.checkBoxTitle) {
        // The box is its parent and deletes it, so its state is read before this function returns.
        check = new QCheckBox(QString::fromStdString(*alert.checkBoxTitle), &box);
        check->setChecked(alert.checkBoxOn);
        box.setCheckBox(check);
    }
    box.exec();

    AlertResponse response;
    response.checkBoxOn = check ? check->isChecked() : alert.checkBoxOn;
    // A box closed without a click answers as Escape does, else with its last button.
    const QAbstractButton* clicked = box.clickedButton();
    if (!clicked) clicked = escape ? escape : (cancel ? cancel : buttons.back());
    // With Save and Cancel, no Escape key and no click, clicked is Cancel and the answer is 1.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == clicked) response.button = i;
    }
    return response;
}

} // namespace qc
