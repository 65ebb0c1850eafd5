#include "RenderFixture.h"

#include "adapters/qt/QtPanels.h"
#include "adapters/qt/QtWindowServer.h"
#include "protections/SanitizerHUD.h"
#include "protections/StudioBackdrop.h"
#include "protections/WindowBlurOverlay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>

namespace qc::test {
namespace {

// A panel drawn as the screen shows it.
QImage drawn(Panel& panel) {
    settleWidgets();
    return QtPanels::widgetOf(panel).grab().toImage().convertToFormat(QImage::Format_RGB32);
}

double meanLuminance(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            sum += qGray(image.pixel(x, y));
    }
    return sum / ((image.height() + 3) / 4 * ((image.width() + 3) / 4)) / 255.0;
}

TEST(PanelsRender, TheMaskCardShowsTheApplicationsNameOnTheWindowBackground) {
    QtPanels panels;
    auto panel = panels.makePanel({}, WindowBlurOverlay::overlayContent("Slack"));
    panel->setFrame({0, 0, 640, 400}, false);
    panel->orderFront();
    const QImage image = drawn(*panel);
    ASSERT_EQ(image.size(), QSize(640, 400));
    EXPECT_TRUE(image.save(QString::fromStdString(outputPath("panel-mask.png"))));

    const QColor background = toQColor(Color::windowBackground, Appearance::light);
    EXPECT_EQ(image.pixel(5, 5), background.rgb());
    // The card sits in the middle: the symbol above the centre line, the texts below it.
    auto inked = [&](int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != background.rgb();
        }
        return count;
    };
    EXPECT_GT(inked(140, 200), 100) << "the symbol";
    EXPECT_GT(inked(200, 260), 100) << "the title and the caption";
    EXPECT_EQ(inked(0, 100), 0);
    EXPECT_EQ(inked(300, 400), 0);
}

TEST(PanelsRender, TheBackdropFillsThePanelWithTheStudioPicture) {
    const QImage picture = QtPanels::loadPicture(StudioBackdrop::pictureName);
    ASSERT_FALSE(picture.isNull()) << "compiled into the application";
    EXPECT_GE(picture.width(), 2560);

    QtPanels panels;
    auto panel = panels.makePanel({.level = QtWindowServer::wallpaperLevel + 1, .hasShadow = false},
                                  StudioBackdrop::pictureContent());
    panel->setFrame({0, 0, 1440, 900}, false);
    panel->orderFront();
    const QImage image = drawn(*panel);
    EXPECT_TRUE(image.save(QString::fromStdString(outputPath("panel-backdrop.png"))));
    // A dark wall, lighter in the middle than at the corners.
    EXPECT_LT(meanLuminance(image), 0.2);
    EXPECT_GT(qGray(image.pixel(720, 360)), qGray(image.pixel(4, 4)) + 10);

    // A narrow screen shows the middle of the picture, cut at the sides.
    panel->setFrame({0, 0, 600, 900}, true);
    const QImage narrow = drawn(*panel);
    EXPECT_TRUE(narrow.save(QString::fromStdString(outputPath("panel-backdrop-narrow.png"))));
    EXPECT_GT(qGray(narrow.pixel(300, 360)), qGray(narrow.pixel(4, 4)) + 10);
}

// The whole picture scaled smoothly to cover size, as a panel would draw it if it kept the whole one.
QImage coveredFromWhole(const QImage& whole, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    const auto rect = aspectFillRect(ScreenRect{0, 0, double(size.width()), double(size.height())},
                                     whole.width(), whole.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect->x, rect->y, rect->width, rect->height), whole);
    return image;
}

// Mean difference of two images of one size per channel, 0 to 255.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// The desktop cover and the backdrop both cover the screen: the picture is read once, at that size, as
// soon as their frames are set (not in their first paint), and both draw the one copy. Once painted it
// lives in the windows' backing stores: the program lets its copy go, and reads it again for a new paint.
// Repeats the turns until nothing is kept (a generous deadline).
bool lettingGo(PanelPictures& pictures) {
    QDeadlineTimer deadline(30'000);
    while (pictures.kept() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return pictures.kept() == 0;
}

TEST(PanelsRender, PanelsOfOneSizeShareOnePictureReadOnceAtThatSizeAndLetItGoOncePainted) {
    QtPanels panels;
    panels.pictures().keepUnpaintedFor(std::chrono::hours(1)); // only a paint lets a copy go
    auto cover = panels.makePanel({.level = -1, .hasShadow = false}, StudioBackdrop::pictureContent());
    auto backdrop = panels.makePanel({.level = QtWindowServer::wallpaperLevel + 1, .hasShadow = false},
                                     StudioBackdrop::pictureContent());
    EXPECT_EQ(panels.pictures().decodes(), 0U) << "nothing is read before a panel has a size";
    for (Panel* panel : {cover.get(), backdrop.get()})
        panel->setFrame({0, 0, 640, 400}, false);
    EXPECT_EQ(panels.pictures().decodes(), 1U);
    EXPECT_EQ(panels.pictures().kept(), 1U) << "one copy for both";
    const QImage coverPicture = QtPanels::widgetOf(*cover).drawnPicture();
    EXPECT_EQ(coverPicture.size(), QSize(640, 400)) << "kept at the size it is drawn, not as decoded";
    // Read at that size, it looks as the whole picture scaled down does.
    const QImage whole = QtPanels::loadPicture(StudioBackdrop::pictureName);
    EXPECT_LT(meanDifference(coverPicture, coveredFromWhole(whole, QSize(640, 400))), 2.0);

    // The backdrop stays unshown, as it is when the cover hides it wholly: it gets no paint.
    cover->orderFront();
    const QImage shown = drawn(*cover);
    EXPECT_LT(meanDifference(shown, coverPicture), 0.5) << "the panel draws the copy";
    EXPECT_EQ(panels.pictures().decodes(), 1U) << "the first paint reads nothing";
    EXPECT_TRUE(lettingGo(panels.pictures())) << "painted, the copy goes";

    // A new size reads a new copy, which the second panel, set in the same turn, shares; a paint that
    // comes later reads it again.
    const std::size_t readBefore = panels.pictures().decodes(); // the window's own expose paints too
    for (Panel* panel : {cover.get(), backdrop.get()})
        panel->setFrame({0, 0, 320, 200}, true);
    EXPECT_EQ(panels.pictures().decodes(), readBefore + 1);
    const QImage again = drawn(*backdrop);
    EXPECT_EQ(again.size(), QSize(320, 200));
    EXPECT_LT(meanDifference(again, coveredFromWhole(whole, QSize(320, 200))), 2.0);
    EXPECT_TRUE(lettingGo(panels.pictures()));
}

// A panel that is never painted (a window wholly covered gets no expose) does not keep the copy read
// for it either.
TEST(PanelsRender, APictureReadForAPaintThatNeverComesGoesAfterAWhile) {
    QtPanels panels;
    panels.pictures().keepUnpaintedFor(std::chrono::milliseconds(50));
    auto backdrop = panels.makePanel({.level = QtWindowServer::wallpaperLevel + 1, .hasShadow = false},
                                     StudioBackdrop::pictureContent());
    backdrop->setFrame({0, 0, 640, 400}, false);
    ASSERT_EQ(panels.pictures().kept(), 1U);
    EXPECT_TRUE(lettingGo(panels.pictures()));
}

TEST(PanelsRender, APictureThatCannotBeFoundLeavesTheFill) {
    QtPanels panels;
    for (const char* name : {"Missing.jpg", "../resources/StudioDark.jpg", ""}) {
        SCOPED_TRACE(name);
        auto panel = panels.makePanel({}, PanelContent{PanelColor::gray(0.08), name, std::nullopt});
        panel->setFrame({0, 0, 200, 100}, false);
        panel->orderFront();
        const QImage image = drawn(*panel);
        EXPECT_EQ(image.pixel(100, 50), QColor::fromRgbF(0.08f, 0.08f, 0.08f).rgb());
        EXPECT_EQ(image.pixel(0, 0), image.pixel(199, 99));
    }
}

TEST(PanelsRender, TheHeldPasteNoticeIsARedBannerWithWhiteText) {
    QtPanels panels;
    auto panel = panels.makePanel(SanitizerHUD::style(),
                                  SanitizerHUD::content(ClipboardSensitivity::Kind::longSecret));
    panel->setFrame({0, 0, SanitizerHUD::width, SanitizerHUD::height}, false);
    panel->orderFront();
    QWidget& widget = QtPanels::widgetOf(*panel);
    EXPECT_TRUE(widget.testAttribute(Qt::WA_TranslucentBackground)) << "clear around the rounded shape";
    settleWidgets();
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(380, 66));
    EXPECT_TRUE(image.save(QString::fromStdString(outputPath("panel-paste-held.png"))));

    EXPECT_LT(qAlpha(image.pixel(0, 0)), 64) << "a rounded corner";
    const QColor leading = image.pixelColor(6, 33);
    EXPECT_GT(leading.red(), 180);
    EXPECT_LT(leading.green(), 90);
    const QColor trailing = image.pixelColor(370, 60);
    EXPECT_LT(trailing.red(), leading.red()) << "the gradient darkens towards the bottom trailing corner";
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 50; x < image.width(); ++x)
            white += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(white, 100) << "the title and the caption";

    // Another flash changes what the same panel shows.
    panel->setContent(SanitizerHUD::content(ClipboardSensitivity::Kind::apiKey));
    EXPECT_EQ(QtPanels::widgetOf(*panel).content(),
              SanitizerHUD::content(ClipboardSensitivity::Kind::apiKey));
}

TEST(PanelsRender, PanelsLetThePointerThroughNeverTakeTheFocusAndKeepToTheirBand) {
    QtPanels panels;
    auto cover = panels.makePanel({.level = -1}, {});
    cover->orderFront();
    QWidget& widget = QtPanels::widgetOf(*cover);
    const Qt::WindowFlags flags = widget.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnBottomHint));
    EXPECT_TRUE(widget.testAttribute(Qt::WA_ShowWithoutActivating));

    cover->setLevel(3);
    EXPECT_TRUE(widget.isVisible()) << "a shown panel stays shown in its new band";
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(widget.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    cover->orderOut();
    EXPECT_FALSE(widget.isVisible());
    EXPECT_NE(cover->windowNumber(), 0u);
}

TEST(QtWindowServer, ConvertsBetweenQtAndScreenCoordinates) {
    const QRect main(0, 0, 1440, 900);
    struct Case {
        const char* name;
        QRect qt;
        ScreenRect screen;
    };
    const std::vector<Case> cases{
        {"a window near the top of the main screen", QRect(100, 50, 400, 300), {100, 550, 400, 300}},
        {"the main screen itself", main, {0, 0, 1440, 900}},
        {"a screen to the right, its top level with the main one's",
         QRect(1440, 0, 1920, 1080),
         {1440, -180, 1920, 1080}},
        {"a screen above", QRect(0, -800, 1280, 800), {0, 900, 1280, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QtWindowServer::toScreenRect(c.qt, main), c.screen);
        EXPECT_EQ(QtWindowServer::toQtRect(c.screen, main), c.qt);
    }
    // The virtual desktop need not start at the main screen.
    EXPECT_EQ(QtWindowServer::toScreenRect(QRect(200, 100, 10, 10), QRect(200, 100, 800, 600)),
              (ScreenRect{0, 590, 10, 10}));
}

TEST(QtWindowServer, ListsTheScreensWithTheirNumbersAndNoOtherWindowsYet) {
    QtWindowServer windowServer;
    const auto screens = windowServer.screens();
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(screens.empty());
    const QScreen& primary = *QGuiApplication::primaryScreen();
    EXPECT_EQ(screens.front().frame.x, 0);
    EXPECT_EQ(screens.front().frame.y, 0);
    EXPECT_EQ(screens.front().frame.width, primary.geometry().width());
    EXPECT_EQ(screens.front().number, QtWindowServer::displayNumber(primary));
    EXPECT_TRUE(windowServer.mainScreen().has_value());

    const auto windows = windowServer.onScreenWindows(true);
    ASSERT_TRUE(windows.has_value()) << "a list, empty until other applications' windows can be read";
    EXPECT_TRUE(windows->empty());
    EXPECT_LT(windowServer.windowLevel(DesktopLevel::wallpaper) + 1,
              windowServer.windowLevel(DesktopLevel::icons));
    EXPECT_LT(windowServer.windowLevel(DesktopLevel::icons), -1);
}

} // namespace
} // namespace qc::test
