#include "RenderFixture.h"

#include "adapters/qt/ControlWidgets.h"
#include "adapters/qt/StandardControls.h"
#include "adapters/qt/TextWidget.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"

#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace qc::test {
namespace {

// The popover on a fresh simulated desktop with default settings, drawn by the Qt host.
class PopoverRender : public ::testing::Test {
protected:
    SimPlatform sim;
    ComposedServices services{sim.platform()};
    AppState& state = AppState::shared();
    PopoverView view{state};
};

TEST_F(PopoverRender, DrawsWithPrivacyModeOffAndOn) {
    struct Case {
        const char* name;
        bool privacyOn;
    };
    for (const Case& c : {Case{"off", false}, Case{"on", true}}) {
        SCOPED_TRACE(c.name);
        state.isPrivacyActive = c.privacyOn;
        sim.runLoop.runUntilIdle();

        QtHost host(sim.runLoop);
        host.show(view);
        const QImage image = grabWidget(*host.widget(), 360, 2);
        EXPECT_EQ(image.width(), 720);
        EXPECT_GT(image.height(), 2 * 300);
        EXPECT_TRUE(
            image.save(QString::fromStdString(outputPath(std::string("popover-") + c.name + ".png"))));

        // Every text has the room its lines need, and none runs past the popover's edge.
        for (TextWidget* text : widgetsOf<TextWidget>(*host.widget())) {
            if (!text->isVisible()) continue;
            SCOPED_TRACE(text->text().toStdString());
            const int needed =
                text->hasHeightForWidth() ? text->heightForWidth(text->width()) : text->sizeHint().height();
            EXPECT_GE(text->height(), needed);
            EXPECT_GE(text->width(), text->minimumSizeHint().width());
            const QRect inPopover(text->mapTo(host.widget(), QPoint(0, 0)), text->size());
            EXPECT_TRUE(host.widget()->rect().contains(inPopover));
        }
        host.hide();
    }
}

// Every card the popover can show at once, with the live rows counting: what the README shows.
TEST_F(PopoverRender, DrawsEveryCardAtOnce) {
    // A screen tall enough that nothing scrolls.
    sim.windowServer.screenList = {ScreenInfo{{0, 0, 1440, 2000}, {0, 0, 1440, 1975}}};
    sim.windowServer.mouse = {100, 100};
    const Date now = sim.runLoop.now();
    state.isPrivacyActive = true;
    state.pauseAutoArm(3600);
    state.suppressionSummary =
        SuppressionSummary{now - 1500,
                           now - 60,
                           {"Discord", "Mail", "Messages", "Signal", "Slack", "Telegram"},
                           FocusOutcome::confirmed()};
    state.set(Settings::calendarAutoArm, true);
    state.nextMeeting = UpcomingMeeting{"Quarterly planning with the design team", now + 4500, "Zoom"};
    state.isMeetingActive = true;
    state.activeMeetingApp = std::string("Zoom");
    state.callEndingAt = now + 7;
    state.peekWindowIDs = {1};
    state.peekUntil = now + 6;
    sim.runLoop.runUntilIdle();

    QtHost host(sim.runLoop);
    host.show(view);
    const QImage image = grabWidget(*host.widget(), 360, 2);
    EXPECT_TRUE(image.save(QString::fromStdString(outputPath("popover-cards.png"))));
    const auto scrolls = widgetsOf<ScrollWidget>(*host.widget());
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.front()->verticalScrollBar()->maximum(), 0) << "everything shows";
    std::vector<std::string> shown;
    for (TextWidget* text : widgetsOf<TextWidget>(*host.widget())) {
        if (!text->isVisible()) continue;
        shown.push_back(text->text().toStdString());
        SCOPED_TRACE(shown.back());
        const QRect inPopover(text->mapTo(host.widget(), QPoint(0, 0)), text->size());
        EXPECT_TRUE(host.widget()->rect().contains(inPopover));
    }
    for (const char* expected :
         {"Notifications held while sharing", "Auto-arm in 1 hr", "Only this window is visible",
          "Showing this window for 6s", "In meeting: Zoom", "Call went quiet — protection stays for 7s",
          "Auto-arm paused", "1:00:00 left", "Telegram"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end());
    }
    host.hide();
}

// The snooze card of a meeting that armed early, whose long title stays on one line.
TEST_F(PopoverRender, DrawsTheSnoozeCardWithinThePopover) {
    sim.windowServer.screenList = {ScreenInfo{{0, 0, 1440, 2000}, {0, 0, 1440, 1975}}};
    sim.windowServer.mouse = {100, 100};
    const Date start = sim.runLoop.now() + 600;
    state.armAutomatically({"Planning (Zoom)", PrivacySession::Source::calendar});
    state.addCalendarSessionEvent({"planning-1",
                                   "Quarterly planning with the design team and everyone else invited",
                                   "Zoom", start, start + 3600});
    sim.runLoop.runUntilIdle();
    ASSERT_TRUE(state.isPreMeetingArm());

    QtHost host(sim.runLoop);
    host.show(view);
    const QImage image = grabWidget(*host.widget(), 360, 2);
    EXPECT_TRUE(image.save(QString::fromStdString(outputPath("popover-snooze.png"))));
    bool sawButton = false;
    for (TextWidget* text : widgetsOf<TextWidget>(*host.widget())) {
        if (!text->isVisible()) continue;
        SCOPED_TRACE(text->text().toStdString());
        sawButton = sawButton || text->text().startsWith(QStringLiteral("Not now — protection returns at "));
        const QRect inPopover(text->mapTo(host.widget(), QPoint(0, 0)), text->size());
        EXPECT_TRUE(host.widget()->rect().contains(inPopover));
    }
    EXPECT_TRUE(sawButton);
    host.hide();
}

// A click on a checklist switch, delivered by Qt through the card drawn over it, writes the setting.
TEST_F(PopoverRender, ClickingAChecklistSwitchWritesTheSetting) {
    QtHost host(sim.runLoop);
    host.show(view);
    QWidget& window = *host.widget();
    grabWidget(window, 360);
    auto backdropSwitch = [&]() -> ToggleWidget* {
        for (ToggleWidget* toggle : widgetsOf<ToggleWidget>(window)) {
            if (toggle->accessibleName() == QStringLiteral("Studio Backdrop")) return toggle;
        }
        return nullptr;
    };
    ToggleWidget* toggle = backdropSwitch();
    ASSERT_NE(toggle, nullptr);
    const bool before = state.get(Settings::changeWallpaper);
    ASSERT_EQ(toggle->isOn(), before);

    EXPECT_EQ(clickAt(window, centreOf(*toggle, window)), toggle);
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(state.get(Settings::changeWallpaper), !before);
    EXPECT_EQ(backdropSwitch(), toggle); // the same switch, now showing the new value
    EXPECT_EQ(toggle->isOn(), !before);
}

// Switches that change the status line above the checklist leave every row where it was, so that a
// quick second click lands on the row the pointer is over.
TEST_F(PopoverRender, ChecklistRowsKeepTheirPlaceWhileTheStatusLineChanges) {
    state.isPrivacyActive = true;
    sim.runLoop.runUntilIdle();
    QtHost host(sim.runLoop);
    host.show(view);
    QWidget& window = *host.widget();
    grabWidget(window, 360);
    const auto switchNamed = [&](const char* name) -> ToggleWidget* {
        for (ToggleWidget* toggle : widgetsOf<ToggleWidget>(window))
            if (toggle->accessibleName() == QLatin1String(name)) return toggle;
        return nullptr;
    };
    const auto rowTops = [&] {
        std::vector<int> tops;
        for (ToggleWidget* toggle : widgetsOf<ToggleWidget>(window))
            tops.push_back(toggle->mapTo(&window, QPoint(0, 0)).y());
        return tops;
    };
    const std::vector<int> before = rowTops();
    std::set<std::string> lines{state.protectionSummary()};
    // Off one after the other until the line is at its shortest, then on again.
    const std::vector<const char*> clicks{"Studio Backdrop",    "Enable Do Not Disturb", "Hide Mac Widgets",
                                          "Hide Desktop Icons", "Hide Desktop Icons",    "Studio Backdrop"};
    for (const char* name : clicks) {
        SCOPED_TRACE(name);
        ToggleWidget* toggle = switchNamed(name);
        ASSERT_NE(toggle, nullptr);
        clickAt(window, centreOf(*toggle, window));
        sim.runLoop.runUntilIdle();
        grabWidget(window, 360);
        EXPECT_EQ(rowTops(), before);
        lines.insert(state.protectionSummary());
        // One text holds the status line: its room is kept without a second, unseen text.
        int statusLines = 0;
        for (TextWidget* text : widgetsOf<TextWidget>(window))
            if (text->text().contains(QStringLiteral("covered"))) ++statusLines;
        EXPECT_EQ(statusLines, 1);
    }
    EXPECT_GE(lines.size(), 3u) << "the clicks changed the status line";
}

// The auto-arm row's "Pause…" menu has room around its title and its chevron.
TEST_F(PopoverRender, ThePauseMenuHasRoomForItsTitleAndChevron) {
    QtHost host(sim.runLoop);
    host.show(view);
    QWidget& window = *host.widget();
    const QImage image = grabWidget(window, 360, 2);
    MenuWidget* pause = nullptr;
    for (MenuWidget* menu : widgetsOf<MenuWidget>(window))
        if (menu->text() == QStringLiteral("Pause\u2026")) pause = menu;
    ASSERT_NE(pause, nullptr);
    const QFontMetrics metrics(pause->font());
    // A padding either side, a gap and the chevron after the title.
    EXPECT_GE(pause->width(), metrics.horizontalAdvance(pause->text()) + 24);
    EXPECT_GE(pause->height(), metrics.height() + 6);
    const QRect inPopover(pause->mapTo(&window, QPoint(0, 0)), pause->size());
    EXPECT_TRUE(window.rect().contains(inPopover));
    image
        .copy(QRect(inPopover.topLeft() * 2 - QPoint(120, 20),
                    QSize(inPopover.width() * 2 + 140, inPopover.height() * 2 + 40)))
        .save(QString::fromStdString(outputPath("popover-pause-menu.png")));
}

// On a short screen the popover stops at its height limit and its middle scrolls; header, master card
// and footer stay whole.
TEST_F(PopoverRender, StopsAtItsHeightLimitAndScrollsItsMiddle) {
    sim.windowServer.screenList = {ScreenInfo{{0, 0, 800, 440}, {0, 0, 800, 400}}};
    sim.windowServer.mouse = {100, 100};
    QtHost host(sim.runLoop);
    host.show(view);
    QWidget& window = *host.widget();
    const QImage image = grabWidget(window, 360);
    EXPECT_TRUE(image.save(QString::fromStdString(outputPath("popover-short-screen.png"))));
    EXPECT_EQ(window.height(), 420);
    auto* scroll = widgetsOf<ScrollWidget>(window).front();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    for (const char* fixedText : {"Quietcurtain", "Privacy Mode Off", "Protect Now"}) {
        SCOPED_TRACE(fixedText);
        TextWidget* text = nullptr;
        for (TextWidget* candidate : widgetsOf<TextWidget>(window)) {
            if (candidate->text() == QLatin1String(fixedText)) text = candidate;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(window.rect().contains(QRect(text->mapTo(&window, QPoint(0, 0)), text->size())));
        EXPECT_FALSE(scroll->isAncestorOf(text));
    }
}

} // namespace
} // namespace qc::test
