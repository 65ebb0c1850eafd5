#include "RenderFixture.h"

#include "adapters/qt/ControlWidgets.h"
#include "adapters/qt/TextWidget.h"
#include "core/AppState.h"
#include "platform/sim/SimPlatform.h"
#include "settings/SettingsView.h"

#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <gtest/gtest.h>

namespace qc::test {
namespace {

// The settings window at each pane of its first half, on a fresh simulated desktop with the default
// settings, drawn by the Qt host in either appearance.
class SettingsRender : public ::testing::TestWithParam<SettingsTab> {
protected:
    SimPlatform sim;
    ComposedServices services{sim.platform()};
    AppState& state = AppState::shared();
};

TEST_P(SettingsRender, DrawsThePaneWholeInBothAppearances) {
    const std::string title = SettingsTabs::title(GetParam());
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const bool dark = appearance == Appearance::dark;
        std::string file = "settings-" + title + (dark ? "-dark" : "-light") + ".png";
        std::replace(file.begin(), file.end(), ' ', '-');
        SCOPED_TRACE(file);
        state.pendingSettingsTab = title;
        SettingsView view;
        QtHost host(sim.runLoop, appearance);
        host.show(view);
        sim.runLoop.runUntilIdle();
        ASSERT_EQ(view.selectedTab(), GetParam());
        QWidget& window = *host.widget();
        const QImage image = grabWidget(window, 860, 2);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString::fromStdString(outputPath(file))));
        EXPECT_EQ(image.width(), 2 * 860);
        EXPECT_GE(image.height(), 2 * 500);

        // The detail area takes the appearance: light or dark behind the pane, right of the sidebar.
        const QColor behind = image.pixelColor(image.width() - 8, image.height() - 8);
        EXPECT_EQ(behind.lightnessF() < 0.5f, dark) << behind.name().toStdString();

        // Every text shown has the room its lines need and stays inside the window.
        bool headerShown = false;
        for (TextWidget* text : widgetsOf<TextWidget>(window)) {
            if (!text->isVisibleTo(&window)) continue;
            SCOPED_TRACE(text->text().toStdString());
            headerShown = headerShown || text->text().toStdString() == title;
            const int needed =
                text->hasHeightForWidth() ? text->heightForWidth(text->width()) : text->sizeHint().height();
            EXPECT_GE(text->height(), needed);
            const QRect inWindow(text->mapTo(&window, QPoint(0, 0)), text->size());
            EXPECT_GE(inWindow.left(), 0);
            EXPECT_LE(inWindow.right(), window.width());
        }
        EXPECT_TRUE(headerShown);
        host.hide();
    }
}

// In a window of a given size, with the next meeting's card and the Privacy Mode card both in the
// sidebar, the last tab (More Apps) is shown inside the window, or the list shows its scroller and can
// be scrolled to it.
TEST(SettingsSidebarRender, TheLastTabStaysReachableWithBothCardsShowing) {
    SimPlatform sim;
    ComposedServices services{sim.platform()};
    AppState& state = AppState::shared();
    state.set(Settings::calendarAutoArm, true);
    state.nextMeeting = UpcomingMeeting{"Design review", sim.runLoop.now() + 40 * 60, "Zoom"};
    SettingsView view;
    QtHost host(sim.runLoop);
    host.show(view);
    sim.runLoop.runUntilIdle();
    QWidget& window = *host.widget();
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    for (const QSize size : {QSize(860, 620), QSize(720, 500)}) {
        SCOPED_TRACE(size.height());
        window.resize(size);
        settleWidgets();
        TextWidget* last = nullptr;
        for (TextWidget* text : widgetsOf<TextWidget>(window))
            if (text->text() == QStringLiteral("More Apps")) last = text;
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(last->isVisibleTo(&window));
        for (QWidget* at = last->parentWidget(); at; at = at->parentWidget()) {
            if (auto* list = qobject_cast<ScrollWidget*>(at)) {
                const QRect before(last->mapTo(list->viewport(), QPoint(0, 0)), last->size());
                EXPECT_TRUE(list->viewport()->rect().contains(before) ||
                            list->verticalScrollBar()->isVisible())
                    << "a tab out of view shows the list's scroller";
                list->ensureWidgetVisible(last, 0, 0);
                settleWidgets();
                const QRect inList(last->mapTo(list->viewport(), QPoint(0, 0)), last->size());
                EXPECT_TRUE(list->viewport()->rect().contains(inList)) << "shown in the list's view";
                break;
            }
        }
        const QRect inWindow(last->mapTo(&window, QPoint(0, 0)), last->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << "at " << inWindow.y() << " to " << inWindow.bottom()
                                                      << " in a window " << window.height() << " high";
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        window.render(&image);
        image.save(
            QString::fromStdString(outputPath("settings-sidebar-" + std::to_string(size.height()) + ".png")));
    }
}

INSTANTIATE_TEST_SUITE_P(FirstHalf, SettingsRender,
                         ::testing::Values(SettingsTab::general, SettingsTab::permissions,
                                           SettingsTab::protection, SettingsTab::hotkeys),
                         [](const ::testing::TestParamInfo<SettingsTab>& param) {
                             std::string name = SettingsTabs::title(param.param);
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
} // namespace qc::test
