#pragma once

#include "platform/sim/SimPlatform.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc::test {

// A fresh simulated desktop with the core's upward calls going to recorders: the engine and the Privacy
// Mode observer never reach the protection under test, which the test drives by itself.
class ProtectionTest : public ::testing::Test {
protected:
    SimPlatform sim;
    Journal journal{sim.sounds};
    Services services{sim.platform()};
    StandIns stand{services, journal};

    AppState& state() { return AppState::shared(); }
    std::vector<const SimPanels::Record*> shown() const { return sim.panels.shown(); }
    ScreenInfo display(std::uint32_t number, ScreenRect frame) const {
        return ScreenInfo{frame, {frame.x, frame.y, frame.width, frame.height - 25}, number};
    }
};

} // namespace qc::test
