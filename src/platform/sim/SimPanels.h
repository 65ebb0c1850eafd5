#pragma once

#include "platform/Panels.h"
#include "platform/sim/SimPorts.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qc {

// Panels as windows of this application in the simulated window server: a shown panel is in its
// window list, at its place in the stacking order, with its frame as bounds. Every panel is recorded
// with its style, level, frame and content, so that a test can ask which windows are covered now, and
// by what.
class SimPanels final : public Panels {
public:
    struct Record {
        std::uint32_t number = 0; // its window number
        PanelStyle style;
        PanelContent content;
        ScreenRect frame;
        int level = 0;
        bool shown = false;
        double alpha = 1; // the opacity it was last set to (where an animation ends)
    };

    SimPanels(SimWindowServer& windowServer, std::int32_t ownerPid, std::string ownerName)
        : windowServer_(windowServer), ownerPid_(ownerPid), ownerName_(std::move(ownerName)) {}
    SimPanels(const SimPanels&) = delete;
    SimPanels& operator=(const SimPanels&) = delete;

    std::unique_ptr<Panel> makePanel(const PanelStyle& style, const PanelContent& content) override;
    bool keepsBelowWindows() const override { return keepsBelowWindows_; }
    // A desktop that keeps no window under the others (see Panels::keepsBelowWindows).
    void setKeepsBelowWindows(bool keeps) { keepsBelowWindows_ = keeps; }

    // Every panel that exists, shown or not, by window number.
    const std::map<std::uint32_t, Record>& all() const { return records_; }
    // The shown panels, front to back.
    std::vector<const Record*> shown() const;
    // The shown panel directly in front of the window, when it covers all of the window; none when the
    // window is not covered (or not on screen).
    const Record* coverOf(std::uint32_t window) const;
    // The shown panels whose frame is exactly the screen's frame, front to back.
    std::vector<const Record*> onScreen(const ScreenInfo& screen) const;
    // Every call the panels received since the start: makes, frames, levels, orders, contents, opacities
    // and closes.
    std::size_t callCount() const { return calls_; }

private:
    friend class SimPanel;
    Record& record(std::uint32_t number);
    void order(Record& r, std::optional<std::uint32_t> above);
    void orderOut(Record& r);
    void close(std::uint32_t number);
    void count() { ++calls_; }

    SimWindowServer& windowServer_;
    std::int32_t ownerPid_;
    std::string ownerName_;
    bool keepsBelowWindows_ = true;
    std::map<std::uint32_t, Record> records_;
    std::size_t calls_ = 0;
};

} // namespace qc
