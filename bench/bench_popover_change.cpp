// One change of the popover as the user sees it: Privacy Mode flips, and the popover is evaluated,
// its widgets updated, laid out and repainted. Its floor is the same change on a plain widget tree
// written by hand with the same content (the same leaf widgets in box layouts, containers that paint
// their own rounded backgrounds): set the texts, colours and switch that change, lay out, repaint.
// Times are this thread's processor time. Counters: ratio = popover / floor; floor_us; paints = paint
// events per change of both trees; the widgets and layouts each tree is made of.
#include "adapters/qt/ControlWidgets.h"
#include "adapters/qt/GraphicWidgets.h"
#include "adapters/qt/QtFonts.h"
#include "adapters/qt/QtHost.h"
#include "adapters/qt/QtPaint.h"
#include "adapters/qt/TextWidget.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

namespace {

using qc::Appearance;
using qc::Color;
using qc::Paint;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_popover_change";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Repaints are asked for by a posted event rather than on a timer of the platform's, so that the
    // benchmark can have what a change marked painted when it wants.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    // Never destroyed: at exit, Qt's own globals may already be gone.
    new QApplication(argc, argv);
}

int paints = 0;

// Counts paint events, to tell that a change was painted.
struct PaintCounter final : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// What the event loop does after a change, before the next frame: lay out what asked for it, then paint
// what the change marked for repainting.
void layOutAndRepaint(QWidget& window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
}

// Shows a window and waits until the platform exposes it: before that, nothing is painted.
void showExposed(QWidget& window) {
    window.resize(360, 640);
    window.show();
    for (int i = 0; i < 1000 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    layOutAndRepaint(window);
}

// The processor time of this thread: the machine may be busy with other work, which a wall clock would
// count against whichever tree happened to be measured then.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(std::chrono::seconds(t.tv_sec) + duration(t.tv_nsec));
    }
};

QColor qcolor(const Color& color) {
    return qc::toQColor(color, Appearance::light);
}

QFont font(double size, qc::Weight weight = qc::Weight::regular) {
    return qc::toQFont(qc::Font{size, weight});
}

// A container that paints its own shape (fill, then outline) behind what it lays out.
class Box final : public QWidget {
public:
    explicit Box(qc::Shape shape) : shape_(shape) {}
    void setPaint(std::optional<Paint> fill, std::optional<Color> stroke) {
        fill_ = std::move(fill);
        stroke_ = stroke;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath path = qc::shapePath(shape_, bounds);
        if (fill_) painter.fillPath(path, qc::toBrush(*fill_, bounds, Appearance::light));
        if (stroke_) painter.strokePath(path, QPen(qcolor(*stroke_), 1));
    }

private:
    qc::Shape shape_;
    std::optional<Paint> fill_;
    std::optional<Color> stroke_;
};

qc::TextWidget* text(const QString& value, const QFont& textFont, const Color& color) {
    auto* widget = new qc::TextWidget;
    widget->setText(value);
    widget->setTextFont(textFont);
    widget->setColor(qcolor(color));
    return widget;
}

qc::SymbolWidget* symbol(const QString& name, double size, const Color& color) {
    auto* widget = new qc::SymbolWidget;
    widget->setSymbol(name);
    widget->setGlyphFont(size, qc::Weight::semibold);
    widget->setColor(qcolor(color));
    return widget;
}

qc::ToggleWidget* toggle(const Color& tint, qc::ControlSize size) {
    auto* widget = new qc::ToggleWidget;
    qc::ToggleWidget::Look look;
    look.style = qc::ToggleStyle::switchStyle;
    look.titleHidden = true;
    look.size = size;
    look.tint = qcolor(tint);
    widget->setLook(look);
    return widget;
}

// A symbol on a fixed tile of a shape: a chip, a badge, a round button.
Box* tile(qc::Shape shape, int side, const Color& fill, qc::SymbolWidget* glyph) {
    auto* box = new Box(shape);
    box->setFixedSize(side, side);
    box->setPaint(Paint{fill}, std::nullopt);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(glyph, 0, Qt::AlignCenter);
    return box;
}

const qc::Shape kCard{qc::ShapeKind::roundedRectangle, 14, qc::CornerStyle::continuous};
const qc::Shape kSection{qc::ShapeKind::roundedRectangle, 12, qc::CornerStyle::continuous};
const qc::Shape kChip{qc::ShapeKind::roundedRectangle, 7, qc::CornerStyle::continuous};
const qc::Shape kCircle{qc::ShapeKind::circle};
const qc::Shape kCapsule{qc::ShapeKind::capsule};

// The popover's content as a hand-built widget tree, and the widgets that a flip of Privacy Mode changes.
struct PlainPopover {
    Box window{qc::Shape{}};
    Box* card = nullptr;
    Box* badge = nullptr;
    qc::SymbolWidget* shield = nullptr;
    qc::TextWidget* title = nullptr;
    qc::TextWidget* subtitle = nullptr;
    qc::ToggleWidget* master = nullptr;
    Box* protect = nullptr;
    qc::TextWidget* protectLabel = nullptr;

    PlainPopover() {
        auto* root = new QVBoxLayout(&window);
        root->setContentsMargins(16, 14, 16, 14);
        root->setSpacing(14);

        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        header->addWidget(tile(kChip, 30, Color::white, symbol("shield.fill", 18.6, Color::black)));
        auto* brand = new QVBoxLayout;
        brand->setSpacing(1);
        brand->addWidget(text("Quietcurtain", font(15, qc::Weight::bold), Color::primary));
        brand->addWidget(text("Screen-share privacy", font(10), Color::secondary));
        header->addLayout(brand);
        header->addStretch();
        header->addWidget(
            tile(kCircle, 26, Color::clear, symbol("slider.horizontal.3", 12, Color::secondary)));
        header->addWidget(tile(kCircle, 26, Color::clear, symbol("power", 12, Color::secondary)));
        root->addLayout(header);

        card = new Box(kCard);
        auto* cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(14, 14, 14, 14);
        cardRow->setSpacing(12);
        shield = symbol("shield.slash", 17, Color::secondary);
        badge = tile(kCircle, 40, Color::primary.opacity(0.06), shield);
        cardRow->addWidget(badge);
        auto* words = new QVBoxLayout;
        words->setSpacing(3);
        title = text("Privacy Mode Off", font(14, qc::Weight::bold), Color::primary);
        subtitle = text("", font(11), Color::secondary);
        words->addWidget(title);
        words->addWidget(subtitle);
        cardRow->addLayout(words, 1);
        master = toggle(Color::green, qc::ControlSize::regular);
        cardRow->addWidget(master);
        root->addWidget(card);

        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        auto* list = new QVBoxLayout(content);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(8);
        list->addWidget(text("PRE-MEETING CHECKLIST", font(10, qc::Weight::semibold), Color::secondary));
        auto* section = new Box(kSection);
        section->setPaint(Paint{Color::primary.opacity(0.04)}, Color::primary.opacity(0.06));
        auto* rows = new QVBoxLayout(section);
        rows->setContentsMargins(10, 6, 10, 6);
        rows->setSpacing(2);
        const struct {
            const char* icon;
            Color tint;
            const char* title;
        } checklist[] = {{"desktopcomputer", Color::blue, "Hide Desktop Icons"},
                         {"rectangle.3.group", Color::purple, "Hide Mac Widgets"},
                         {"moon.fill", Color::indigo, "Enable Do Not Disturb"},
                         {"photo.on.rectangle.angled", Color::teal, "Studio Backdrop"},
                         {"eye.slash.fill", Color::purple, "Blur Listed Apps"},
                         {"doc.on.clipboard", Color::orange, "Block Sensitive Clipboard Pastes"}};
        for (const auto& item : checklist) {
            if (rows->count() > 0) {
                auto* divider = new qc::DividerWidget;
                divider->setLine(Qt::Horizontal, qcolor(Color::primary.opacity(0.12 * 0.4)));
                rows->addWidget(divider);
            }
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 4, 0, 4);
            row->setSpacing(10);
            row->addWidget(tile(kChip, 26, item.tint.opacity(0.16), symbol(item.icon, 12, item.tint)));
            row->addWidget(text(item.title, font(12.5, qc::Weight::medium), Color::primary));
            row->addStretch();
            row->addWidget(toggle(item.tint, qc::ControlSize::small));
            rows->addLayout(row);
        }
        list->addWidget(section);
        list->addStretch();
        scroll->setWidget(content);
        root->addWidget(scroll, 1);

        auto* footer = new QHBoxLayout;
        auto* capsule = new Box(kCapsule);
        capsule->setPaint(Paint{Color::primary.opacity(0.06)}, std::nullopt);
        auto* keys = new QHBoxLayout(capsule);
        keys->setContentsMargins(8, 4, 8, 4);
        keys->setSpacing(5);
        keys->addWidget(symbol("keyboard", 9, Color::secondary));
        keys->addWidget(text(QString::fromUtf8("⌘⇧P"), font(11, qc::Weight::semibold), Color::secondary));
        footer->addWidget(capsule);
        footer->addStretch();
        protect = new Box(kCapsule);
        auto* label = new QHBoxLayout(protect);
        label->setContentsMargins(14, 7, 14, 7);
        protectLabel = text("", font(12, qc::Weight::semibold), Color::white);
        label->addWidget(protectLabel);
        footer->addWidget(protect);
        root->addLayout(footer);

        window.setFixedWidth(360);
        show(false, "");
    }

    // What the popover shows with Privacy Mode on or off.
    void show(bool active, const QString& summary) {
        const Color accent = active ? Color::green : Color::primary;
        window.setPaint(Paint{qc::LinearGradient(
                            {Color::windowBackground.opacity(0), Color::accent.opacity(active ? 0.06 : 0)},
                            qc::UnitPoint::top, qc::UnitPoint::bottom)},
                        std::nullopt);
        card->setPaint(Paint{active ? Color::green.opacity(0.1) : Color::primary.opacity(0.045)},
                       active ? Color::green.opacity(0.35) : Color::primary.opacity(0.08));
        badge->setPaint(Paint{active ? Color::green.opacity(0.18) : Color::primary.opacity(0.06)},
                        std::nullopt);
        shield->setSymbol(active ? "shield.lefthalf.filled" : "shield.slash");
        shield->setColor(qcolor(active ? Color::green : Color::secondary));
        title->setText(active ? "Privacy Mode Active" : "Privacy Mode Off");
        title->setColor(qcolor(accent));
        subtitle->setText(active ? summary
                                 : QString::fromUtf8("Toggle or press ⌘⇧P to protect your screen."));
        master->setOn(active);
        protect->setPaint(Paint{active ? qc::LinearGradient({Color::red, Color::red.opacity(0.8)},
                                                            qc::UnitPoint::leading, qc::UnitPoint::trailing)
                                       : qc::LinearGradient({Color::blue, Color::indigo},
                                                            qc::UnitPoint::leading, qc::UnitPoint::trailing)},
                          std::nullopt);
        protectLabel->setText(active ? "End Protection" : "Protect Now");
    }
};

void BM_PopoverChange(benchmark::State& bench) {
    using Clock = ThreadClock;
    ensureApplication();
    qc::SimPlatform sim;
    qc::Services services{sim.platform()};
    qc::Composition::registerServices(services);
    qc::AppState& state = qc::AppState::shared();
    qc::PopoverView view{state};
    qc::QtHost host(sim.runLoop);
    host.show(view);
    QWidget& window = *host.widget();
    showExposed(window);
    PlainPopover plain;
    showExposed(plain.window);

    PaintCounter counter;
    qApp->installEventFilter(&counter);
    Clock::duration floor{}, popover{};
    for (auto _ : bench) {
        const bool active = !state.isPrivacyActive();
        state.isPrivacyActive = active; // arms or disarms Privacy Mode, which is not the popover's work
        const QString summary = QString::fromStdString(state.protectionSummary());
        const auto t0 = Clock::now();
        plain.show(active, summary);
        layOutAndRepaint(plain.window);
        const auto t1 = Clock::now();
        host.evaluateNow();
        layOutAndRepaint(window);
        const auto t2 = Clock::now();
        sim.runLoop.runUntilIdle(); // what arming posted
        floor += t1 - t0;
        popover += t2 - t1;
        bench.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    bench.counters["paints"] = static_cast<double>(paints) / static_cast<double>(bench.iterations());
    bench.counters["ratio"] =
        std::chrono::duration<double>(popover).count() / std::chrono::duration<double>(floor).count();
    bench.counters["floor_us"] =
        1e6 * std::chrono::duration<double>(floor).count() / static_cast<double>(bench.iterations());
    bench.counters["widgets"] = static_cast<double>(window.findChildren<QWidget*>().size());
    bench.counters["layouts"] = static_cast<double>(window.findChildren<QLayout*>().size());
    bench.counters["floor_widgets"] = static_cast<double>(plain.window.findChildren<QWidget*>().size());
    bench.counters["floor_layouts"] = static_cast<double>(plain.window.findChildren<QLayout*>().size());
}
BENCHMARK(BM_PopoverChange)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
