#pragma once

#include "adapters/qt/QtPanels.h"
#include "platform/Panels.h"

#include <QRect>
#include <cstdint>
#include <memory>

namespace qc {

// Panels below every window on a Wayland compositor that offers the layer shell (wlroots compositors
// such as sway, KDE Plasma): a Wayland client cannot stack its own windows, and a compositor puts a
// full-screen window on top whatever it asks for, but a surface of the layer shell's bottom layer lies
// under every window of every application and over the desktop's picture and icons. Panels of a level
// below 0 (the desktop cover, the backdrop) become such surfaces, one on the output their frame lies
// on, stretched over it and taking no input; the others (the paste notice and the small panels) are
// ordinary windows made by the Qt panels given.
//
// Not the background layer: the desktop picture lies there, drawn by a client of its own, and a
// compositor may stack a newer surface of a layer under the older ones (sway does), which would leave
// the backdrop under the desktop picture. Within the bottom layer the compositor decides which surface
// lies in front, so the order of levels below 0 is not kept: the cover and the backdrop both hide the
// whole desktop.
//
// The surfaces live on a connection of their own to the compositor, beside Qt's, and are drawn into
// shared memory by the same painting as the Qt panels: Qt's windows always take the toplevel role, and
// a surface that has a role can never become a layer surface. The connection's events are read on the
// main loop. An output that goes takes its surfaces along; a panel shown on it comes back when an
// output appears where its frame lies. A compositor that goes leaves the panels hidden.
//
// Opacity is taken at once: a fade shows its end. Ordering in front of a given window is ordering in
// front.
class LayerShellPanels final : public Panels {
public:
    // None where the session has no Wayland compositor or it offers no layer shell (or no shared
    // memory). `others` must outlive this; its pictures and appearance serve the drawing too.
    static std::unique_ptr<LayerShellPanels> open(QtPanels& others);
    ~LayerShellPanels() override;
    LayerShellPanels(const LayerShellPanels&) = delete;
    LayerShellPanels& operator=(const LayerShellPanels&) = delete;

    std::unique_ptr<Panel> makePanel(const PanelStyle& style, const PanelContent& content) override;

    // Whether the compositor is still connected.
    bool connected() const;

    // The connection to the compositor, its globals and outputs, and the panels on it.
    struct Connection;

private:
    LayerShellPanels(std::unique_ptr<Connection> connection, QtPanels& others);

    std::unique_ptr<Connection> connection_;
    QtPanels& others_;
    // Numbers of their own, far from any the toolkit's windows have.
    std::uint32_t nextNumber_ = 0x7f000000u;
};

} // namespace qc
