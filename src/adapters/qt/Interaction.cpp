/*
 * Filters a widget's events, turning a left press and its release into one tap call, and enter and
 * leave into hover calls that let the event travel on.
 */
#include "adapters/qt/Interaction.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace qc {

void Interaction::setHandlers(std::function<void()> onTap, std::function<void(bool)> onHover) {
    onTap_ = std::move(onTap);
    onHover_ = std::move(onHover);
}

bool Interaction::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (event->type()) {
    case QEvent::Enter:
        inside_ = true;
        if (onHover_) onHover_(true);
        return false;
    case QEvent::Leave:
        inside_ = false;
        if (onHover_) onHover_(false);
        return false;
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so two quick taps count as two.
    case QEvent::MouseButtonDblClick:
        if (!onTap_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        pressed_ = true;
        event->accept();
        return true;
    case QEvent::MouseButtonRelease: {
        // A release without a press taken here is left to the widget.
        if (!onTap_ || !pressed_) return false;
        // Cleared before the handler runs, and also when the release falls outside, which ends the
        // press without a tap.
        pressed_ = false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        event->accept();
        // The position is in the coordinates of the widget that first received the release.
        if (widget->rect().contains(widget->mapFromGlobal(mouse->globalPosition().toPoint()))) {
            auto tap = onTap_; // the handler may replace this interaction's handlers
            tap();
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace qc
