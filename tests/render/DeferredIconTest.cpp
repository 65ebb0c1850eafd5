// Icons made only when first shown: the tray's picture and a menu bar's overflow icon. Making and
// measuring a menu bar loads none of Qt's image format plugins, and each icon, once drawn, is what it
// would have been made at once.
#include "adapters/qt/DeferredIcon.h"
#include "adapters/qt/DeferredIconStyle.h"
#include "adapters/qt/QtStatusItem.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPalette>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include <memory>

namespace qc {
namespace {

bool imagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("/imageformats/");
}

TEST(DeferredIcon, IsMadeOnceAndOnlyWhenFirstDrawn) {
    int made = 0;
    const QIcon drawn = QIcon(QPixmap::fromImage(QtStatusItem::picture(true, " 12m", Qt::black)));
    QIcon icon = deferredIcon([&] {
        ++made;
        return drawn;
    });
    QSystemTrayIcon tray;
    tray.setIcon(icon);
    const QIcon copy = icon;
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(made, 0) << "held, handed to a tray and copied, not yet shown";

    EXPECT_EQ(copy.pixmap(36, 36).toImage(), drawn.pixmap(36, 36).toImage());
    EXPECT_EQ(icon.availableSizes(), drawn.availableSizes());
    EXPECT_EQ(icon.actualSize(QSize(18, 18)), drawn.actualSize(QSize(18, 18)));
    EXPECT_EQ(tray.icon().pixmap(18, 18).toImage(), drawn.pixmap(18, 18).toImage());
    EXPECT_EQ(made, 1);
}

// The tray is given the picture to draw when it shows it: the status item's picture for its state and
// title, as it was when drawn at once.
TEST(QtStatusItem, GivesTheTrayItsPictureToDrawWhenShown) {
    QtStatusItem item;
    item.setImage(StatusIcon{true, "Privacy Mode on"});
    item.setTitle(" 12m");
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    const QIcon expected(QPixmap::fromImage(QtStatusItem::picture(true, " 12m", ink)));
    EXPECT_EQ(item.trayIcon().pixmap(QSize(64, 18)).toImage(), expected.pixmap(QSize(64, 18)).toImage());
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
