#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/qt/QtHost.h"
#include "platform/qt/RenderToPng.h"
#include "platform/sim/SimRunLoop.h"

#include <QCoreApplication>
#include <QDir>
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

} // namespace qc::test
