#pragma once

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "permissions/PermissionsModel.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qc::test {

// Counts the refreshes the popover asks for; what a refresh would find is not the popover's business,
// though a test may say what it publishes (found).
struct CountingPermissions final : PermissionsModel {
    using PermissionsModel::PermissionsModel;
    void refresh() override {
        ++refreshes;
        if (found) found();
    }
    int refreshes = 0;
    std::function<void()> found;
};

// The popover open on a fresh simulated desktop with default settings and Privacy Mode off.
class PopoverTest : public ::testing::Test {
protected:
    PopoverTest() { host.show(view); }

    Inspector in() const { return host.inspector(); }
    // Runs what the last action set in motion, the popover's next evaluation included.
    void settle() { sim.runLoop.runUntilIdle(); }

    SimPlatform sim;
    Journal journal{sim.sounds};
    Services services{sim.platform()};
    // What the popover's switches set in motion below the core is recorded, not performed.
    StandIns stand{services, journal};
    // Installed before anything asks for the model, so that the popover observes this one.
    CountingPermissions& permissions =
        services.put<PermissionsModel>(std::make_unique<CountingPermissions>(services));
    AppState& state = AppState::shared();
    PopoverView view{state};
    SimHost host{sim.runLoop};
};

} // namespace qc::test
