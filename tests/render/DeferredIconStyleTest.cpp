// The application's style reads a menu bar's overflow icon only when it is drawn: making and measuring a
// menu bar loads none of Qt's image format plugins, and the icon, once drawn, is the style's own.
#include "adapters/qt/DeferredIconStyle.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include <memory>

namespace qc {
namespace {

bool imagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("/imageformats/");
}

TEST(DeferredIconStyle, AMenuBarLoadsNoImagePluginUntilItsOverflowIconIsDrawn) {
    const QString styleName = QApplication::style()->name();
    DeferredIconStyle::install();
    ASSERT_FALSE(imagePluginLoaded()) << "loaded before the test began";
    {
        QMenuBar bar;
        bar.addMenu(QStringLiteral("Quietcurtain"));
        EXPECT_GT(bar.sizeHint().height(), 0);
    }
    EXPECT_FALSE(imagePluginLoaded());

    const QIcon deferred = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_FALSE(deferred.isNull());
    EXPECT_FALSE(imagePluginLoaded()) << "asking for the icon does not read it";
    const std::unique_ptr<QStyle> own(QStyleFactory::create(styleName));
    ASSERT_NE(own, nullptr);
    const QImage drawn = deferred.pixmap(16, 16).toImage();
    EXPECT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn, own->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage());
    QApplication::setStyle(QStyleFactory::create(styleName));
}

} // namespace
} // namespace qc
