#pragma once

#include "platform/Background.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/RunLoop.h"
#include "platform/Sounds.h"
#include "platform/WindowServer.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qc {

// Defaults in memory.
class SimDefaults final : public Defaults {
public:
    std::optional<DefaultsValue> value(const std::string& key) const override;
    void set(const std::string& key, DefaultsValue value) override;
    void remove(const std::string& key) override;

    bool isReadable() const override { return !unreadable_; }

    const std::map<std::string, DefaultsValue>& all() const { return values_; }
    // Every key written, in order (a test can see that a read never writes).
    const std::vector<std::string>& writes() const { return writes_; }

    // As the file store behaves while its file cannot be read (caught half-rewritten, say): reads show
    // only what was written since, the stored values wait unseen. Readable again, they come back under
    // what was written meanwhile, as the file store merges its changes into the file, and the edits
    // held meanwhile are due, as the file store's next turn says.
    void setUnreadable(bool unreadable);

private:
    std::map<std::string, DefaultsValue> values_;
    std::vector<std::string> writes_;
    bool unreadable_ = false;
    std::map<std::string, DefaultsValue> unseen_; // while unreadable: what was stored before
};

// Jobs on the main thread, under the test's control. While holding (the default for unit tests) a job
// waits until the test runs it with runPending(); otherwise it runs on a later turn of the run loop, as
// if a worker had taken it at once. A job's continuation is posted to the run loop either way.
class SimBackground final : public Background {
public:
    explicit SimBackground(RunLoop& runLoop) : runLoop_(runLoop) {}

    bool wait(const Job& job, double timeoutSeconds) override;
    void shutdown() override;

    // Runs every waiting job (and jobs those start), posting each result.
    void runPending();
    std::size_t pendingCount() const { return jobs_.size(); }
    // Holding keeps jobs waiting until runPending(); releasing lets them run on a later turn.
    void setHolding(bool holding);
    bool holding() const { return holding_; }

protected:
    Job submit(Work work) override;

private:
    struct Pending {
        Work work;
        std::shared_ptr<JobState> state;
    };
    void runOne(Pending job);
    void scheduleRun();

    RunLoop& runLoop_;
    std::deque<Pending> jobs_;
    bool holding_ = true;
    bool stopped_ = false;
    bool runScheduled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SimEnvironment final : public Environment {
public:
    std::optional<std::string> variable(const std::string& name) const override;
    std::string processName() const override { return "Quietcurtain"; }
    std::optional<std::string> appVersion() const override { return version; }
    std::optional<std::string> appBuild() const override { return build; }
    std::string systemVersion() const override { return system; }
    std::string architecture() const override { return arch; }
    std::optional<std::string> systemControl(const std::string& name) const override;
    SystemVersion operatingSystemVersion() const override { return osVersion; }
    int processorCount() const override { return processors; }
    std::uint64_t physicalMemoryBytes() const override { return memoryBytes; }
    int thermalState() const override { return thermal; }
    std::string localeIdentifier() const override { return locale; }
    std::string timeZoneIdentifier() const override { return timeZone; }
    Date startOfDay(Date at) const override;
    std::string shortTimeOfDay(Date at) const override;
    std::string timeOfDayWithSeconds(Date at) const override;
    // "Jan 5, 2026 at 9:30 AM", whatever the clock style: the day is always written as en_US does.
    std::string abbreviatedDateAndTime(Date at) const override;
    Date timeOnDay(Date day, int hour) const override;
    KeyNames keyNames() const override { return keys; }
    const Wording& wording() const override { return words ? *words : Environment::wording(); }

    std::map<std::string, std::string> variables;
    std::optional<std::string> version = "1.0.0";
    std::optional<std::string> build = "1";
    std::string system = "Version 14.5 (Build 23F79)";
    std::string arch = "arm64";
    // System-control values by name, raw (a trailing zero byte as the system would give it).
    std::map<std::string, std::string> systemControls{{"hw.model", std::string("Mac14,2\0", 8)}};
    SystemVersion osVersion{"macOS", 14, 5, 0};
    int processors = 8;
    std::uint64_t memoryBytes = 16ULL << 30;
    int thermal = 0;
    std::string locale = "en_US";
    std::string timeZone = "Europe/Berlin";
    // The zone's distance from UTC, fixed all year (no daylight saving time here): Berlin's winter time.
    double utcOffsetSeconds = 3600;
    // Short times as "9:30 AM" (the default, as en_US writes them) or as "09:30".
    bool twelveHourClock = true;
    // The other platform's glyphs, so that timelines read the texts as written; words as Linux writes keys.
    KeyNames keys = KeyNames::symbols;
    // The texts as written, so that timelines read them; another desktop's words where a test sets them.
    const Wording* words = nullptr;
};

// Records every sound asked for; names in `missing` are not found.
class SimSounds final : public Sounds {
public:
    bool play(const std::string& name) override;
    std::vector<std::string> played;
    std::set<std::string> missing;
};

// A desktop of screens, windows and a pointer that a test arranges. By default one 1440 × 900 screen,
// display 1, whose menu bar takes 25 points, with the pointer just under the menu bar, where it is after
// a click on the status item.
//
// The windows of every application, this one's panels among them (SimPanels), are kept front to back
// in one list: a window of a higher layer lies in front of every window of a lower one, and within a
// layer the one most recently opened or raised lies in front.
class SimWindowServer final : public WindowServer {
public:
    // The levels of the wallpaper and of the desktop icons.
    static constexpr int wallpaperLevel = -2147483623;
    static constexpr int iconLevel = -2147483603;

    ScreenPoint mouseLocation() const override { return mouse; }
    std::vector<ScreenInfo> screens() const override { return screenList; }
    std::optional<ScreenInfo> mainScreen() const override;
    bool readOnScreenWindows(std::vector<WindowInfo>& into, bool excludeDesktopElements) const override;
    int windowLevel(DesktopLevel level) const override;
    bool isDisplayAsleep() const override { return asleep; }

    // Displays; each change sends screenParametersChanged. A display added without a visible frame
    // gets its frame less a 25-point menu bar.
    void addDisplay(ScreenInfo screen);
    bool removeDisplay(std::uint32_t number);
    bool resizeDisplay(std::uint32_t number, double width, double height);
    const ScreenInfo* display(std::uint32_t number) const;

    // Windows. A window opened with number 0 gets the next free number; it opens in front of its layer.
    std::uint32_t openWindow(WindowInfo window);
    bool moveWindow(std::uint32_t number, const DisplayRect& bounds);
    // To the front of its layer.
    bool raiseWindow(std::uint32_t number);
    // Every window of the process to the front of its layer, keeping their order among themselves.
    void raiseWindowsOf(std::int32_t pid);
    bool closeWindow(std::uint32_t number);
    void closeWindowsOf(std::int32_t pid);
    // Puts a window (already open) directly in front of another; false when either is not open.
    bool placeAbove(std::uint32_t number, std::uint32_t other);
    const WindowInfo* window(std::uint32_t number) const;
    WindowInfo* window(std::uint32_t number);
    const std::vector<WindowInfo>& windows() const { return windows_; }
    std::uint32_t takeWindowNumber() { return nextNumber_++; }

    // A frame in screen coordinates as the window list gives bounds: measured from the top of the main
    // display (the first screen; 1080 high when there is none).
    DisplayRect toDisplayRect(const ScreenRect& frame) const;

    // The desktop the next run of the application finds: the displays, the pointer and every window
    // but those of the process that ended.
    void carryOver(const SimWindowServer& before, std::int32_t endedPid);

    ScreenPoint mouse{720, 870};
    std::vector<ScreenInfo> screenList{ScreenInfo{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 1}};
    // Index into screenList of the main screen; none (or out of range) for no main screen.
    std::optional<std::size_t> mainIndex = 0;
    bool asleep = false;
    // The window server gives no window list.
    bool listUnavailable = false;

private:
    std::vector<WindowInfo>::iterator find(std::uint32_t number);
    void insertAtFrontOfLayer(WindowInfo window);

    std::vector<WindowInfo> windows_; // front to back
    std::uint32_t nextNumber_ = 100;
};

} // namespace qc
