#pragma once

#include <QIcon>
#include <functional>

namespace qc {

// An icon that is made only when it is first drawn, measured or asked for its sizes: `make` runs then,
// once, and the icon it returns serves from then on (copies share it). Holding the icon, handing it to a
// widget or a tray, or asking whether it is null makes nothing: an icon nobody shows costs nothing.
QIcon deferredIcon(std::function<QIcon()> make);

} // namespace qc
