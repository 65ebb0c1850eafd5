#pragma once

#include <QObject>
#include <functional>

namespace qc {

// A view's tap and hover handlers, watching the outermost widget drawn for it. Presses on anything
// inside that does not take them itself (text, shapes, stacks) reach it, as in the kit, where the
// whole view is the hit area. A tap is a press and a release inside the widget.
class Interaction final : public QObject {
    Q_OBJECT

public:
    explicit Interaction(QObject* parent) : QObject(parent) {}

    void setHandlers(std::function<void()> onTap, std::function<void(bool)> onHover);
    bool hovering() const { return inside_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onTap_;
    std::function<void(bool)> onHover_;
    bool pressed_ = false;
    bool inside_ = false;
};

} // namespace qc
