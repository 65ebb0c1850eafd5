#include "adapters/qt/DeferredIconStyle.h"

#include "adapters/qt/DeferredIcon.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace qc {

DeferredIconStyle::DeferredIconStyle(const QString& key) : QProxyStyle(key) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const {
    // An option cannot be kept for later (it lives only for this call): an icon asked for with one is
    // read at once.
    if (!option &&
        (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)) {
        // Held only to be read; QPointer holds no pointer to const. A style or widget that went (the
        // application's style replaced) leaves an empty icon.
        return deferredIcon([style = QPointer<QStyle>(baseStyle()), icon,
                             owner = QPointer<QWidget>(const_cast<QWidget*>(widget))] {
            const QStyle* base = style.data();
            return base ? base->standardIcon(icon, nullptr, owner.data()) : QIcon();
        });
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void DeferredIconStyle::install() {
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()->name()));
}

} // namespace qc
