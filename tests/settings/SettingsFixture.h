#pragma once

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "permissions/PermissionsModel.h"
#include "platform/sim/SimPlatform.h"
#include "protections/NotificationShield.h"
#include "settings/SettingsView.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qc::test {

// A permissions model whose rows the test says; counts the refreshes the views ask for.
struct StandInPermissions final : PermissionsModel {
    using PermissionsModel::PermissionsModel;
    void refresh() override {
        ++refreshes;
        if (found) found();
    }
    int refreshes = 0;
    std::function<void()> found;
};

// The user's Shortcuts tool on the simulated desktop: "list" names the Shortcuts the user made, after
// listSeconds; "run NAME" ends with the status the test gives the name (0 by default) after a second.
struct ShortcutsTool {
    std::vector<std::string> made{NotificationShield::onShortcutName, NotificationShield::offShortcutName};
    double listSeconds = 0;
    std::map<std::string, int> runStatus;

    void install(SimPlatform& sim) {
        sim.processes.install(
            NotificationShield::toolPath, [this](const std::vector<std::string>& arguments) {
                SimProcesses::Outcome outcome;
                if (arguments.size() == 1 && arguments[0] == "list") {
                    for (const auto& name : made)
                        outcome.output += name + "\n";
                    outcome.seconds = listSeconds;
                } else if (arguments.size() == 2 && arguments[0] == "run") {
                    outcome.exitStatus = runStatus.contains(arguments[1]) ? runStatus[arguments[1]] : 0;
                    outcome.seconds = 1;
                }
                return outcome;
            });
    }
};

// The settings window's root view on a fresh simulated desktop with default settings, not yet shown;
// what its switches set in motion below the core is recorded, not performed.
class SettingsTest : public ::testing::Test {
protected:
    // This application has not been given Accessibility yet, as on a first launch.
    SettingsTest() { sim.accessibility.trusted = false; }

    void show() {
        host.show(view);
        settle();
    }
    Inspector in() const { return host.inspector(); }
    // Runs what the last action set in motion, the next evaluations included, at the current moment.
    void settle() { sim.runLoop.runUntilIdle(); }
    void advance(double seconds) { sim.runLoop.advance(seconds); }
    void select(SettingsTab tab) {
        ASSERT_TRUE(in().tap(Query::text(SettingsTabs::title(tab))));
        settle();
    }
    bool shows(const std::string& text) const {
        const auto texts = in().texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    SimPlatform sim;
    Journal journal{sim.sounds};
    Services services{sim.platform()};
    StandIns stand{services, journal};
    // Installed before anything asks for the model, so that the views observe this one.
    StandInPermissions& permissions =
        services.put<PermissionsModel>(std::make_unique<StandInPermissions>(services));
    AppState& state = AppState::shared();
    SettingsView view;
    SimHost host{sim.runLoop};
};

} // namespace qc::test
