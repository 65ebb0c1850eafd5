#pragma once

#include "platform/SystemSettings.h"

#include <vector>

namespace qc {

// Records every page the application asked the system's settings to show, in order.
class SimSystemSettings final : public SystemSettings {
public:
    void open(SettingsPane pane) override { opened.push_back(pane); }

    std::vector<SettingsPane> opened;
};

} // namespace qc
