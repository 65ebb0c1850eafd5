#pragma once

#include "adapters/qt/PanelPictures.h"
#include "adapters/qt/QtPaint.h"
#include "platform/Panels.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qc {

class QtPanel;

// What a panel draws: its fill (a colour or a gradient, the whole panel or a rounded shape), its picture
// scaled to fill it (aspectFillRect), its notice, its outline.
class PanelWidget final : public QWidget {
public:
    PanelWidget(const PanelContent& content, PanelPictures& pictures, Appearance appearance);

    const PanelContent& content() const { return content_; }
    void setContent(const PanelContent& content);
    // Has the shared list read its picture at its present size, unless it holds it already. Done when
    // its frame or content is set, so that the first paint after Privacy Mode comes on only draws.
    void preparePicture();
    // Its picture as it draws it, at the widget's size, from the shared list (read again when the list
    // let it go); null before a size was set, or when the name found none.
    QImage drawnPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintNotice(QPainter& painter, const PanelNotice& notice);
    void paintBanner(QPainter& painter, const PanelNotice& notice);

    PanelContent content_;
    PanelPictures& pictures_;
    Appearance appearance_;
};

// Panels as frameless Qt windows that let the pointer through, never take the focus and do not show in
// the task bar. Levels below 0 keep the window below ordinary windows, above 0 above them; within the
// lower band the panels are kept in the order of their levels, and within a level the last one ordered
// in front lies in front.
//
// What Qt cannot say is left to the X11 adapter: ordering directly in front of another application's
// window (a panel ordered above a window comes to the front of its level), presence on every workspace,
// and keeping a window out of screen captures. A rounded panel is clear around its shape only where a
// compositor draws translucent windows; its corners are circular, not continuous.
class QtPanels final : public Panels {
public:
    explicit QtPanels(Appearance appearance = Appearance::light) : appearance_(appearance) {}
    ~QtPanels() override;
    QtPanels(const QtPanels&) = delete;
    QtPanels& operator=(const QtPanels&) = delete;

    std::unique_ptr<Panel> makePanel(const PanelStyle& style, const PanelContent& content) override;

    // The picture of a resource name: a picture compiled into the application (":/pictures/<name>").
    static QImage loadPicture(const std::string& name) { return PanelPictures::load(name); }
    // The pictures its panels draw, and the appearance they draw in.
    PanelPictures& pictures() { return pictures_; }
    Appearance appearance() const { return appearance_; }
    // The widget of a panel made here (for tests and tools).
    static PanelWidget& widgetOf(Panel& panel);
    // Leaves the stacking to whoever stacks the panels' windows itself (the X11 adapter): a panel shown
    // or ordered front is mapped where its window stands and never raised from here. Raising would
    // bring a full-screen panel of the lower band in front of every window until it is put back.
    void leaveStacking() { stacks_ = false; }
    // Gives each rounded panel a window shape, its rounded rectangle, whenever it is shown while
    // `composited` answers false: with no compositing manager the clear pixels of a translucent window
    // show black, and the shape leaves its corners out of the window.
    void shapeRoundedPanels(std::function<bool()> composited) { composited_ = std::move(composited); }

    // How the windows of the lower band (levels below 0: the desktop cover, the backdrop) are kept
    // under every window. Qt's stacking keeps them there on X11 only: a Wayland compositor ignores a
    // window's wish to stay below and puts a new full-screen window on top of all others.
    enum class LowerBand {
        stacked,  // by stacking: Qt's stay-on-bottom hint and the raises here, or the X11 adapter's
        withheld, // by nothing: no window of that band is shown, and keepsBelowWindows() says so
    };
    LowerBand lowerBand() const { return lowerBand_; }
    bool keepsBelowWindows() const override { return lowerBand_ != LowerBand::withheld; }
    void withholdLowerBand() { lowerBand_ = LowerBand::withheld; }

private:
    friend class QtPanel;
    void restack();
    void forget(QtPanel* panel);

    Appearance appearance_;
    PanelPictures pictures_;
    std::vector<QtPanel*> live_;
    std::uint64_t nextOrder_ = 0;
    bool stacks_ = true;
    std::function<bool()> composited_;
    LowerBand lowerBand_ = LowerBand::stacked;
};

} // namespace qc
