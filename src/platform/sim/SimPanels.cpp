/*
 * Mirrors a panel in two places: a Record, which lives as long as the SimPanel, and a window in
 * the simulated window server, which is there only while the panel is shown. SimPanel counts a
 * call and applies it through its SimPanels, which must outlive it because the destructor calls
 * close(). Stacking is not stored in the records: the queries walk the server's window list and
 * look the records up by window number.
 */
#include "platform/sim/SimPanels.h"

namespace qc {

// One panel; every call is counted and applied to its record and to the window list.
class SimPanel final : public Panel {
public:
    SimPanel(SimPanels& panels, std::uint32_t number) : panels_(panels), number_(number) {}
    ~SimPanel() override { panels_.close(number_); }
    SimPanel(const SimPanel&) = delete;
    SimPanel& operator=(const SimPanel&) = delete;

    void setFrame(const ScreenRect& frame, bool /*redisplay*/) override {
        panels_.count();
        SimPanels::Record& r = panels_.record(number_);
        r.frame = frame;
        // A hidden panel has no window; its frame waits in the record until order() converts it.
        if (WindowInfo* w = panels_.windowServer_.window(number_))
            w->bounds = panels_.windowServer_.toDisplayRect(frame);
    }
    void setLevel(int level) override {
        panels_.count();
        SimPanels::Record& r = panels_.record(number_);
        // Stored first, since order() builds the window from the record; a hidden panel takes the
        // level along when next ordered in.
        r.level = level;
        // A panel moved to another level comes to the front of it.
        if (r.shown) panels_.order(r, std::nullopt);
    }
    void orderFront() override {
        panels_.count();
        panels_.order(panels_.record(number_), std::nullopt);
    }
    void orderAbove(std::uint32_t windowNumber) override {
        panels_.count();
        panels_.order(panels_.record(number_), windowNumber);
    }
    void orderOut() override {
        panels_.count();
        panels_.orderOut(panels_.record(number_));
    }
    void setContent(const PanelContent& content) override {
        panels_.count();
        panels_.record(number_).content = content;
    }
    void setAlpha(double alpha, double /*animationSeconds*/) override {
        panels_.count();
        panels_.record(number_).alpha = alpha;
    }
    std::uint32_t windowNumber() const override { return number_; }

private:
    SimPanels& panels_;
    std::uint32_t number_;
};

std::unique_ptr<Panel> SimPanels::makePanel(const PanelStyle& style, const PanelContent& content) {
    count();
    const std::uint32_t number = windowServer_.takeWindowNumber();
    // No window opens yet: the panel appears at its first order, with a default frame unless
    // setFrame() came before.
    records_[number] = Record{number, style, content, ScreenRect{}, style.level, false};
    return std::make_unique<SimPanel>(*this, number);
}

SimPanels::Record& SimPanels::record(std::uint32_t number) {
    return records_.at(number); // a panel's record lives as long as the panel
}

void SimPanels::order(Record& r, std::optional<std::uint32_t> above) {
    WindowInfo window{r.number, ownerPid_, ownerName_, windowServer_.toDisplayRect(r.frame), r.level, 2};
    // Closing and opening again puts the record's current frame and level into the list.
    windowServer_.closeWindow(r.number);
    windowServer_.openWindow(std::move(window));
    r.shown = true;
    if (above) windowServer_.placeAbove(r.number, *above);
}

void SimPanels::orderOut(Record& r) {
    windowServer_.closeWindow(r.number);
    r.shown = false;
}

void SimPanels::close(std::uint32_t number) {
    count();
    windowServer_.closeWindow(number);
    records_.erase(number);
}

std::vector<const SimPanels::Record*> SimPanels::shown() const {
    std::vector<const Record*> out;
    for (const WindowInfo& w : windowServer_.windows()) {
        auto it = records_.find(w.number);
        // These pointers into the map stay valid until the panel concerned is destroyed.
        if (w.ownerPid == ownerPid_ && it != records_.end() && it->second.shown) out.push_back(&it->second);
    }
    return out;
}

const SimPanels::Record* SimPanels::coverOf(std::uint32_t window) const {
    const auto& windows = windowServer_.windows();
    // Starts at 1 because the frontmost window has nothing before it.
    for (std::size_t i = 1; i < windows.size(); ++i) {
        if (windows[i].number != window) continue;
        const WindowInfo& front = windows[i - 1];
        auto it = records_.find(front.number);
        // Only the direct neighbour counts: another application's window in between means no
        // cover, even if a panel lies further forward.
        if (front.ownerPid != ownerPid_ || it == records_.end() || !it->second.shown) return nullptr;
        const DisplayRect& p = front.bounds;
        const DisplayRect& w = windows[i].bounds;
        // Shared edges count as covered: for a window at x 100 and 400 wide, a panel starting at
        // 100 must reach 500, so a width of 400 holds and 399 does not.
        const bool holds =
            p.x <= w.x && p.y <= w.y && p.x + p.width >= w.x + w.width && p.y + p.height >= w.y + w.height;
        return holds ? &it->second : nullptr;
    }
    return nullptr;
}

std::vector<const SimPanels::Record*> SimPanels::onScreen(const ScreenInfo& screen) const {
    std::vector<const Record*> out;
    for (const Record* r : shown()) {
        if (r->frame == screen.frame) out.push_back(r);
    }
    return out;
}

} // namespace qc
