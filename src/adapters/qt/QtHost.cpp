#include "adapters/qt/QtHost.h"

#include "adapters/qt/GraphicWidgets.h"
#include "adapters/qt/QtFonts.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace qc {

namespace {

// Standard widgets (text fields, pop-up buttons, menus) take their colours from the palette; give them
// the same light or dark look as the views around them.
QPalette paletteFor(Appearance appearance) {
    QPalette palette;
    const QColor window = toQColor(Color::windowBackground, appearance);
    const QColor text = toQColor(Color::primary, appearance);
    const QColor accent = toQColor(Color::accent, appearance);
    const bool dark = appearance == Appearance::dark;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, dark ? QColor(30, 30, 32) : QColor(Qt::white));
    palette.setColor(QPalette::AlternateBase, dark ? QColor(40, 40, 42) : QColor(245, 245, 245));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, dark ? QColor(60, 60, 62) : QColor(Qt::white));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, toQColor(Color::tertiary, appearance));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, accent);
    // Disabled controls fade as the kit's own views do (kDisabledOpacity).
    QColor faded = text;
    faded.setAlphaF(text.alphaF() * static_cast<float>(kDisabledOpacity));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faded);
    return palette;
}

// The rate the main display shows frames at; animations draw no more often than that.
double displayFrameRate() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0;
    return rate > 0 ? rate : 60;
}

} // namespace

QtHost::QtHost(RunLoop& runLoop, Appearance appearance)
    : clock_(runLoop, displayFrameRate()), view_(new QWidget),
      renderer_(std::make_unique<Renderer>(*view_, appearance)), evaluator_(runLoop) {
    renderer_->setFrameClock(&clock_);
    view_->setAutoFillBackground(true);
    view_->setPalette(paletteFor(appearance));
    // Standard widgets (text fields, pop-up buttons, menus) use the views' system font too.
    view_->setFont(toQFont(Font{}));
    rendering_ = evaluator_.evaluated.connect([this](const Node& tree) { renderer_->render(tree); });
}

QtHost::~QtHost() {
    rendering_.disconnect();
    evaluator_.hide();
    delete view_.data();
}

void QtHost::show(Component& root) {
    clock_.setPaused(false);
    evaluator_.show(root);
}

void QtHost::hide() {
    // Nothing animates unseen: a ring repeating for ever would otherwise keep a timer going.
    clock_.setPaused(true);
    evaluator_.hide();
}

void QtHost::setAppearance(Appearance appearance) {
    renderer_->setAppearance(appearance);
    if (view_) view_->setPalette(paletteFor(appearance));
}

} // namespace qc
