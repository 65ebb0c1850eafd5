/*
 * Turns delays in seconds into Qt timers owned by the application object, and queues posted
 * functions on that object's thread.
 */
#include "adapters/qt/QtRunLoop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace qc {

namespace {
int toMilliseconds(double seconds) {
    // The negated test also sends NaN to 0.
    if (!(seconds > 0)) return 0;
    // Rounding up keeps a short delay from becoming zero: 0.0004 s gives 1 ms.
    double ms = std::ceil(seconds * 1000.0);
    // Clamped before the cast, since converting an out-of-range double to int is undefined.
    return ms > 2147483647.0 ? 2147483647 : static_cast<int>(ms);
}

Timer makeTimer(double seconds, bool repeating, std::function<void()> fn) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(toMilliseconds(seconds));
    QObject::connect(timer, &QTimer::timeout, timer, std::move(fn));
    timer->start();
    // The application may delete the timer before the handle goes; the guard then reads null.
    QPointer<QTimer> guard(timer);
    // deleteLater: the handle may be dropped from inside the timer's own callback.
    return Timer([guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    });
}
} // namespace

Date QtRunLoop::now() const {
    return Date::since1970(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

Timer QtRunLoop::every(double intervalSeconds, std::function<void()> fn) {
    return makeTimer(intervalSeconds, true, std::move(fn));
}

Timer QtRunLoop::after(double delaySeconds, std::function<void()> fn) {
    return makeTimer(delaySeconds, false, std::move(fn));
}

void QtRunLoop::post(std::function<void()> fn) {
    // Queued even from the same thread, so fn never runs inside post().
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

} // namespace qc
