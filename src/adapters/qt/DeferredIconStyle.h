#pragma once

#include <QProxyStyle>

namespace qc {

// The application's style, whose extension-button icons (the chevron a menu bar or tool bar shows when
// its items do not fit) are read only when first drawn. Every menu bar makes its extension button, and
// with it asks for that icon, as it is made; reading it makes Qt load every image format plugin it has
// (and the libraries behind them) while it looks for the one that reads the icon's file, although the
// button shows only on a bar too narrow for its menus. Everything else is the style's own.
class DeferredIconStyle final : public QProxyStyle {
public:
    // key: the style to draw with, by name (QStyleFactory), as QApplication chose it.
    explicit DeferredIconStyle(const QString& key);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // The application's style, wrapped; set before the first widget is made.
    static void install();
};

} // namespace qc
