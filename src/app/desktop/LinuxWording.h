#pragma once

#include "platform/Wording.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

// What the program's texts say on a Linux desktop, where they are written for another: the sound
// server and video4linux in place of that system's media frameworks, the calendar service in place of
// its calendar, no permission for the paste guard on X11, the desktop's own do-not-disturb, the panel,
// this computer. A text that is as true here as where it was written is shown as written.
class LinuxWording final : public Wording {
public:
    struct Desktop {
        // Whether programs may grab keys on this display (X11); on Wayland there are no global hot keys
        // and no paste is held.
        bool keyGrabs = true;
        // The desktop whose do-not-disturb the built-in actions switch ("dunst", "GNOME"); none where no
        // such desktop runs. Asked whenever a text that names it is shown.
        std::function<std::optional<std::string>()> doNotDisturb{};
        // The folder of the user's own actions, which "Open Shortcuts" opens.
        std::string actionsFolder{};
        // Whether the desktop cover and the studio backdrop can be kept under every window (X11, or a
        // Wayland compositor with layer shell); where not, they are never shown.
        bool desktopCovers = true;
        // Why that folder is refused (another user owns it, or any user may write to it), in words that
        // say what to do; none while it is not. Nothing runs from a refused folder, not even the
        // built-in actions. Asked whenever a text that depends on it is shown.
        std::function<std::optional<std::string>()> actionsRefused{};
        // Where mako's do-not-disturb is switched: the user's mako configuration file when it defines
        // no mode that holds notifications (then switching the mode holds nothing); none when it does.
        std::function<std::optional<std::string>()> makoConfigLacking{};
        // Called once with what tells the views that a fact above changed (on the main thread).
        std::function<void(std::function<void()> changed)> follow{};
        // Asks the do-not-disturb afresh at the next text that names it.
        std::function<void()> askAgain{};
    };

    explicit LinuxWording(Desktop desktop);
    // The table's texts refer to this object.
    LinuxWording(const LinuxWording&) = delete;
    LinuxWording& operator=(const LinuxWording&) = delete;

    std::string text(std::string_view written, std::string_view detail) const override;
    // Starts with a capital, whichever phrase comes first.
    std::string sentence(std::string_view phrases) const override;
    void askAgain() const override;

private:
    // How a table entry matches a written text: the whole text; a text that begins with it (a sentence
    // whose end names something, replaced whole); or wherever it stands inside a longer one.
    enum class Match { whole, beginning, inside };
    struct Entry {
        std::string written;
        Match match = Match::whole;
        std::function<std::string(std::string_view detail)> said;
    };

    // What the texts about holding notifications depend on, asked once for each text.
    struct Hold {
        std::optional<std::string> desktop;  // whose do-not-disturb the built-in actions switch
        std::optional<std::string> refused;  // why the actions folder is refused
        std::optional<std::string> makoFile; // mako's configuration, lacking the mode
    };
    Hold hold() const;
    // A text that depends on the hold, in each of its states.
    struct HoldWords {
        std::function<std::string(const Hold&)> refused;
        std::function<std::string(const Hold&)> makoLacking;
        std::function<std::string(const std::string& desktop)> found;
        std::string none;
    };
    std::function<std::string(std::string_view)> byHold(HoldWords words) const;
    std::optional<std::string> doNotDisturb() const;
    void add(std::string written, std::string said, Match match = Match::whole);
    void add(std::string written, std::function<std::string(std::string_view detail)> said,
             Match match = Match::whole);
    void addPermissions();
    void addDoNotDisturb();
    void addCalendar();
    void addCovers();
    void addHotKeys();
    void addOthers();

    Desktop desktop_;
    std::vector<Entry> entries_;
};

} // namespace qc
