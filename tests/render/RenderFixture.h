#pragma once

#include "adapters/qt/QtHost.h"
#include "adapters/qt/RenderToPng.h"
#include "app/Composition.h"
#include "core/Services.h"
#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/sim/SimRunLoop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace qc::test {

// Where render tests leave their pictures: beside the test program, for people to look at.
inline std::string outputPath(const std::string& file) {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/render-output");
    QDir().mkpath(dir);
    return (dir + QLatin1Char('/') + QString::fromStdString(file)).toStdString();
}

// Services on a simulated platform with the application's own implementations registered, as the
// application composes them.
struct ComposedServices : Services {
    explicit ComposedServices(Platform& platform) : Services(platform) {
        Composition::registerServices(*this);
    }
};

// A root whose body the test supplies; it evaluates again whenever the test says so.
class Scene final : public Component {
public:
    explicit Scene(std::function<Node()> body) : body_(std::move(body)) {}
    Node body() override { return body_(); }
    void changed() { invalidate(); }

private:
    std::function<Node()> body_;
};

// Every widget of type T under root, in creation order.
template <class T> std::vector<T*> widgetsOf(const QWidget& root) {
    const QList<T*> found = root.findChildren<T*>();
    return {found.begin(), found.end()};
}

// A click as Qt delivers one: to the widget under the point (what lets the pointer through is passed
// over), press then release, propagated to its parents while none takes it.
inline QWidget* clickAt(QWidget& window, QPoint point) {
    QWidget* target = window.childAt(point);
    if (!target) target = &window;
    const QPointF local = target->mapFrom(&window, point);
    const QPointF global = window.mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    return target;
}

inline QPoint centreOf(const QWidget& widget, const QWidget& window) {
    return widget.mapTo(&window, widget.rect().center());
}

} // namespace qc::test
