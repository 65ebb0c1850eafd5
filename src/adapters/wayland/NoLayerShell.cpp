// Built where Wayland's client library or its protocol files are missing: no compositor is asked, and
// the desktop's panels stay the toolkit's windows.
#include "adapters/wayland/LayerShellPanels.h"

namespace qc {

struct LayerShellPanels::Connection {};

std::unique_ptr<LayerShellPanels> LayerShellPanels::open(QtPanels& /*others*/) {
    return nullptr;
}

LayerShellPanels::LayerShellPanels(std::unique_ptr<Connection> connection, QtPanels& others)
    : connection_(std::move(connection)), others_(others) {}

LayerShellPanels::~LayerShellPanels() = default;

bool LayerShellPanels::connected() const {
    return false;
}

std::unique_ptr<Panel> LayerShellPanels::makePanel(const PanelStyle& style, const PanelContent& content) {
    return others_.makePanel(style, content);
}

} // namespace qc
