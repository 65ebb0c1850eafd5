// quietcurtain-render-settings OUTDIR [--scale N] [--dark]
//
// Draws the settings window as the Qt host shows it, 860 points wide, on a fresh simulated desktop with
// the default settings: one picture per pane (OUTDIR/settings-<pane>.png, the whole pane however tall)
// and the Permissions pane's info popover of the paste guard (OUTDIR/settings-permission-info.png), in the
// words of a Linux desktop (LinuxLook.h): the Permissions pane as the permissions model finds a first
// launch there (dunst's do-not-disturb found); the Calendar Auto-Arm and History panes with sample
// calendars and sessions, the meeting and ignored applications with sample entries. Needs no display (it
// draws offscreen unless QT_QPA_PLATFORM says otherwise).
#include "adapters/qt/QtHost.h"
#include "adapters/qt/RenderToPng.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "permissions/PermissionsModel.h"
#include "platform/SystemSettings.h"
#include "platform/sim/SimPlatform.h"
#include "protections/NotificationShield.h"
#include "settings/PermissionRow.h"
#include "settings/SettingsView.h"

#include "LinuxLook.h"
#include "RenderArguments.h"
#include <QApplication>

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the calendar and history panes show on a desktop in use: access granted, three calendars, one
// excluded, a meeting ahead and a scan behind; a running session over a few finished ones.
void arrangeSample(qc::SettingsTab tab, qc::SimPlatform& sim, qc::AppState& state) {
    const qc::Date now = sim.runLoop.now();
    if (tab == qc::SettingsTab::calendar) {
        sim.eventStore.status = qc::CalendarAuthorization::fullAccess;
        sim.eventStore.addCalendar({"work", "Work", "Office"});
        sim.eventStore.addCalendar({"family", "Family", "iCloud"});
        sim.eventStore.addCalendar({"holidays", "Holidays", std::nullopt});
        state.setCalendarExcludedIDs({"holidays"});
        state.set(qc::Settings::calendarAutoArm, true);
        state.calendarAccessGranted = true;
        state.nextMeeting = qc::UpcomingMeeting{"Design review", now + 40 * 60, "Zoom"};
        state.recordCalendarCheck(
            "2 calendars \u00B7 4 events in the next 4 hours \u00B7 1 with a recognised "
            "meeting link.");
    } else if (tab == qc::SettingsTab::history) {
        using Source = qc::PrivacySession::Source;
        constexpr double hour = 3600;
        qc::PrivacyHistory::shared().sessions = {
            {now - 2 * hour, now - 2 * hour + 2700, "Design review (Zoom)", Source::calendar},
            {now - 26 * hour, now - 26 * hour + 1500, "zoom.us", Source::detected},
            {now - 50 * hour, std::nullopt, "Turned on manually", Source::manual},
            {now - 10 * 24 * hour, now - 10 * 24 * hour + 340, "Turned on manually", Source::manual}};
    }
}

bool renderPane(qc::SettingsTab tab, const std::string& path, const qc::RenderOptions& options) {
    qc::SimPlatform sim;
    const qc::tools::LinuxLook look;
    look.apply(sim);
    qc::Services services(sim.platform());
    qc::Composition::registerServices(services);
    // The tool lists the built-in actions of dunst's do-not-disturb.
    sim.processes.install(qc::NotificationShield::toolPath, [](const std::vector<std::string>& arguments) {
        qc::SimProcesses::Outcome outcome;
        if (arguments == std::vector<std::string>{"list"})
            outcome.output = std::string(qc::NotificationShield::onShortcutName) + "\n" +
                             qc::NotificationShield::offShortcutName + "\n";
        return outcome;
    });
    qc::AppState& state = qc::AppState::shared();
    arrangeSample(tab, sim, state);
    // The user's own lists, so that their panes show rows.
    state.customMeetingApps = std::vector<qc::CustomMeetingApp>{{"org.example.Huddle", "Huddle"}};
    state.ignoredApps = std::vector<qc::IgnoredApp>{{"org.example.Dictation", "Dictation", false},
                                                    {"org.example.Streamer", "Streamer", true}};
    state.pendingSettingsTab = qc::SettingsTabs::title(tab);
    qc::SettingsView view;
    qc::QtHost host(sim.runLoop, options.appearance);
    host.show(view);
    sim.runLoop.runUntilIdle(); // the pending pane is selected by the evaluation after the first
    // A web view reports its page on Qt's own loop.
    QCoreApplication::processEvents();
    sim.runLoop.runUntilIdle();
    const QImage image = qc::grabWidget(*host.widget(), 860, options.scale);
    host.hide();
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

// The info popover of the paste guard's row, as the permissions model words it with the guard on.
bool renderPermissionInfo(const std::string& path, const qc::RenderOptions& options) {
    qc::SimPlatform sim;
    const qc::tools::LinuxLook look;
    look.apply(sim);
    qc::Services services(sim.platform());
    qc::Composition::registerServices(services);
    qc::AppState::shared().set(qc::Settings::blockSensitivePaste, true);
    qc::PermissionsModel& model = qc::PermissionsModel::shared();
    model.refresh();
    return qc::renderToPng(qc::PermissionInfoPopover(model.items().front(), [] {}), path, 350, options);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qc::tools::RenderArguments arguments;
    if (!qc::tools::parseRenderArguments(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: quietcurtain-render-settings OUTDIR [--scale N] [--dark]\n");
        return 2;
    }
    if (!QDir().mkpath(QString::fromStdString(arguments.outDir))) {
        std::fprintf(stderr, "quietcurtain-render-settings: cannot make %s\n", arguments.outDir.c_str());
        return 1;
    }
    const std::vector<std::pair<qc::SettingsTab, const char*>> panes{
        {qc::SettingsTab::general, "general"},   {qc::SettingsTab::protection, "protection"},
        {qc::SettingsTab::hotkeys, "hotkeys"},   {qc::SettingsTab::permissions, "permissions"},
        {qc::SettingsTab::calendar, "calendar"}, {qc::SettingsTab::history, "history"},
        {qc::SettingsTab::blurring, "blurring"}, {qc::SettingsTab::autodetect, "autodetect"},
        {qc::SettingsTab::ignored, "ignored"},   {qc::SettingsTab::moreApps, "more-apps"}};
    const std::string suffix = arguments.options.appearance == qc::Appearance::dark ? "-dark" : "";
    for (const auto& [tab, name] : panes) {
        const std::string path = arguments.outDir + "/settings-" + name + suffix + ".png";
        if (!renderPane(tab, path, arguments.options)) {
            std::fprintf(stderr, "quietcurtain-render-settings: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    const std::string info = arguments.outDir + "/settings-permission-info" + suffix + ".png";
    if (!renderPermissionInfo(info, arguments.options)) {
        std::fprintf(stderr, "quietcurtain-render-settings: cannot write %s\n", info.c_str());
        return 1;
    }
    std::printf("%s\n", info.c_str());
    return 0;
}
