#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qc::shortcuts {

// The desktops whose own do-not-disturb the built-in actions switch.
enum class Desktop { gnome, xfce, dunst, mako };

// Which desktop's do-not-disturb can be switched here: the notification server that runs on the session
// bus decides (asked without starting one); without one, a GNOME or Xfce session whose setting can be
// written switches it for the next time its server starts. Plasma keeps its do-not-disturb only while
// the program that asked for it stays on the bus, which a run of this tool does not, so it counts as
// none.
std::optional<Desktop> presentDesktop();

// Asks a desktop's settings command (gsettings, xfconf-query; found on PATH), its output dropped,
// whether it succeeds; a command that has not answered within kSettingsQuerySeconds is killed and
// counts as failed. The program that asks decides whose child it is: this tool's own (querySettings),
// or one the running program ends with itself.
inline constexpr double kSettingsQuerySeconds = 3;
using SettingsQuery =
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
bool querySettings(const std::string& program, const std::vector<std::string>& arguments);
std::optional<Desktop> presentDesktop(const SettingsQuery& query);

// Which desktop a notification server is, by the name it gives; none for one we cannot switch.
std::optional<Desktop> desktopOfServer(std::string_view serverName);
// Whether a colon-separated XDG_CURRENT_DESKTOP names this desktop (case as the desktops spell it).
bool sessionNames(std::string_view currentDesktop, std::string_view name);

// mako's do-not-disturb is a mode of that name, which holds notifications only where the user's mako
// configuration gives it a section of its own that hides them (mako(5), MODES):
//     [mode=do-not-disturb]
//     invisible=1
// Whether a configuration's text has that section.
bool makoConfigHolds(std::string_view config);
// The file mako reads: $XDG_CONFIG_HOME/mako/config (an absolute XDG_CONFIG_HOME only), else
// ~/.config/mako/config; empty when neither is known.
std::string makoConfigPath(const char* xdgConfigHome, const char* home);
// The user's mako configuration file when it does not hold notifications in that mode (a file that
// does not exist holds none); none when it does.
std::optional<std::string> makoConfigLacking();

// Switches that desktop's do-not-disturb on or off; none on success, else what went wrong, in words.
std::optional<std::string> switchDoNotDisturb(Desktop desktop, bool on);

} // namespace qc::shortcuts
