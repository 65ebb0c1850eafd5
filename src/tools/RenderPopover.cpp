// quietcurtain-render-popover OUTDIR [--scale N] [--dark]
//
// Draws the menu-bar popover, as the Qt host shows it, on a fresh simulated desktop with the default
// settings and the words of a Linux desktop (LinuxLook.h): OUTDIR/popover-off.png with Privacy Mode off and
// OUTDIR/popover-on.png with it on; and OUTDIR/popover-cards.png with every card it can show at once and its
// live rows counting. Needs no display (it draws offscreen unless QT_QPA_PLATFORM says otherwise).
#include "adapters/qt/RenderToPng.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"

#include "LinuxLook.h"
#include "RenderArguments.h"
#include <QApplication>

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The popover 360 points wide, as it opens on a new desktop, with Privacy Mode as asked.
bool renderPopover(bool privacyOn, const std::string& path, const qc::RenderOptions& options) {
    qc::SimPlatform sim;
    const qc::tools::LinuxLook look;
    look.apply(sim);
    qc::Services services(sim.platform());
    qc::Composition::registerServices(services);
    qc::AppState& state = qc::AppState::shared();
    state.isPrivacyActive = privacyOn;
    sim.runLoop.runUntilIdle();
    qc::PopoverView view(state);
    return qc::renderToPng(view, sim.runLoop, path, 360, options);
}

// Privacy Mode on by hand, automatic arming paused, notifications held a while ago, a meeting ahead, a
// call gone quiet and a peek running; on a screen tall enough that nothing scrolls.
bool renderEveryCard(const std::string& path, const qc::RenderOptions& options) {
    qc::SimPlatform sim;
    const qc::tools::LinuxLook look;
    look.apply(sim);
    sim.windowServer.screenList = {qc::ScreenInfo{{0, 0, 1440, 2000}, {0, 0, 1440, 1975}}};
    sim.windowServer.mouse = {100, 100};
    qc::Services services(sim.platform());
    qc::Composition::registerServices(services);
    qc::AppState& state = qc::AppState::shared();
    const qc::Date now = sim.runLoop.now();
    state.isPrivacyActive = true;
    state.pauseAutoArm(3600);
    state.suppressionSummary =
        qc::SuppressionSummary{now - 1500,
                               now - 60,
                               {"Discord", "Mail", "Messages", "Signal", "Slack", "Telegram"},
                               qc::FocusOutcome::confirmed()};
    state.set(qc::Settings::calendarAutoArm, true);
    state.nextMeeting = qc::UpcomingMeeting{"Quarterly planning with the design team", now + 4500, "Zoom"};
    state.isMeetingActive = true;
    state.activeMeetingApp = std::string("Zoom");
    state.callEndingAt = now + 7;
    state.peekWindowIDs = {1};
    state.peekUntil = now + 6;
    sim.runLoop.runUntilIdle();
    qc::PopoverView view(state);
    return qc::renderToPng(view, sim.runLoop, path, 360, options);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qc::tools::RenderArguments arguments;
    if (!qc::tools::parseRenderArguments(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: quietcurtain-render-popover OUTDIR [--scale N] [--dark]\n");
        return 2;
    }
    if (!QDir().mkpath(QString::fromStdString(arguments.outDir))) {
        std::fprintf(stderr, "quietcurtain-render-popover: cannot make %s\n", arguments.outDir.c_str());
        return 1;
    }
    for (const bool on : {false, true}) {
        const std::string path = arguments.outDir + (on ? "/popover-on.png" : "/popover-off.png");
        if (!renderPopover(on, path, arguments.options)) {
            std::fprintf(stderr, "quietcurtain-render-popover: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    const std::string cards = arguments.outDir + "/popover-cards.png";
    if (!renderEveryCard(cards, arguments.options)) {
        std::fprintf(stderr, "quietcurtain-render-popover: cannot write %s\n", cards.c_str());
        return 1;
    }
    std::printf("%s\n", cards.c_str());
    return 0;
}
