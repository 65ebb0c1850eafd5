#pragma once

#include "platform/SystemSettings.h"

#include <set>
#include <vector>

namespace qc {

// Records every page the application asked the system's settings to show, in order. Every page exists
// unless a test says it does not.
class SimSystemSettings final : public SystemSettings {
public:
    void open(SettingsPane pane) override { opened.push_back(pane); }
    bool has(SettingsPane pane) const override { return !missing.contains(pane); }

    std::vector<SettingsPane> opened;
    std::set<SettingsPane> missing;
};

} // namespace qc
