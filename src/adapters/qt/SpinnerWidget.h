#pragma once

#include "kit/ControlStyles.h"

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

namespace qc {

// An indeterminate activity indicator: spokes round a centre, fading behind the brightest, which moves
// on while the spinner is shown. Its side follows the control size. Drawn still (the first spoke
// brightest) until an event loop turns it, so pictures of it do not depend on timing.
class SpinnerWidget final : public QWidget {
    Q_OBJECT

public:
    explicit SpinnerWidget(QWidget* parent = nullptr);

    void setLook(ControlSize size, const QColor& color);
    int side() const;
    int step() const { return step_; }

    QSize sizeHint() const override { return {side(), side()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    ControlSize size_ = ControlSize::regular;
    QColor color_ = Qt::black;
    int step_ = 0;
    QBasicTimer timer_;
};

} // namespace qc
