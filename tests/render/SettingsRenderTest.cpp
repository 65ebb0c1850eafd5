#include "RenderFixture.h"

#include "adapters/qt/TextWidget.h"
#include "core/AppState.h"
#include "platform/sim/SimPlatform.h"
#include "settings/SettingsView.h"

#include <QImage>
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
