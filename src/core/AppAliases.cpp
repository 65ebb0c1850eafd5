#include "core/AppAliases.h"

#include <algorithm>
#include <cstdint>

namespace qc::AppAliases {

const std::vector<Alias>& all() {
    // Desktop entry ids (Flatpak ids among them), window classes, program names, and the names browsers
    // give their audio. Applications with no Linux edition have no row.
    static const std::vector<Alias> aliases{
        // Password managers
        {"org.keepassxc.KeePassXC", "org.keepassxc.keepassxc"},
        {"keepassxc", "org.keepassxc.keepassxc"},
        {"KeePassXC", "org.keepassxc.keepassxc"},
        {"1password", "com.1password.1password"},
        {"1Password", "com.1password.1password"},
        {"bitwarden", "com.bitwarden.desktop"},
        {"Bitwarden", "com.bitwarden.desktop"},
        // Messaging
        {"signal-desktop", "org.whispersystems.signal-desktop"},
        {"Signal", "org.whispersystems.signal-desktop"},
        {"org.signal.Signal", "org.whispersystems.signal-desktop"},
        {"org.telegram.desktop", "ru.keepcoder.Telegram"},
        {"telegram-desktop", "ru.keepcoder.Telegram"},
        {"TelegramDesktop", "ru.keepcoder.Telegram"},
        {"slack", "com.tinyspeck.slackmacgap"},
        {"Slack", "com.tinyspeck.slackmacgap"},
        {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
        {"whatsapp-for-linux", "net.whatsapp.WhatsApp"},
        {"com.github.eneshecan.WhatsAppForLinux", "net.whatsapp.WhatsApp"},
        {"discord", "com.hnc.Discord"},
        {"com.discordapp.Discord", "com.hnc.Discord"},
        // Meetings
        {"zoom", "us.zoom.xos"},
        {"Zoom", "us.zoom.xos"},
        {"us.zoom.Zoom", "us.zoom.xos"},
        {"teams", "com.microsoft.teams"},
        {"teams-for-linux", "com.microsoft.teams"},
        {"com.github.IsmaelMartinez.teams_for_linux", "com.microsoft.teams"},
        {"webex", "com.cisco.webexmeetingsapp"},
        {"Webex", "com.cisco.webexmeetingsapp"},
        // Browsers
        {"chrome", "com.google.Chrome"},
        {"google-chrome", "com.google.Chrome"},
        {"Google-chrome", "com.google.Chrome"},
        {"Google Chrome", "com.google.Chrome"},
        {"firefox", "org.mozilla.firefox"},
        {"firefox-esr", "org.mozilla.firefox"},
        {"Firefox", "org.mozilla.firefox"},
        {"msedge", "com.microsoft.edgemac"},
        {"microsoft-edge", "com.microsoft.edgemac"},
        {"Microsoft-edge", "com.microsoft.edgemac"},
        {"Microsoft Edge", "com.microsoft.edgemac"},
        // Music
        {"spotify", "com.spotify.client"},
        {"Spotify", "com.spotify.client"},
        {"com.spotify.Client", "com.spotify.client"},
    };
    return aliases;
}

std::vector<std::string_view> namesOf(std::string_view builtIn) {
    std::vector<std::string_view> names;
    for (const Alias& alias : all()) {
        if (alias.builtIn == builtIn) names.push_back(alias.name);
    }
    return names;
}

namespace {

// A poll looks up every running application, nearly none of which is an alias. Most are turned away by
// their length alone (no alias has it); the rest are looked up among the aliases sorted by length, then
// by text, so that only the few names of their own length are compared as text.
bool byLengthThenText(std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

struct Index {
    std::vector<Alias> sorted;
    std::uint64_t lengths = 0; // bit n: some alias is n characters long (n < 64)
    bool hasLonger = false;    // some alias is 64 characters or longer

    bool mayHold(std::size_t length) const {
        return length < 64 ? ((lengths >> length) & 1U) != 0 : hasLonger;
    }
};

const Index& aliasIndex() {
    static const Index built = [] {
        Index made;
        made.sorted = all();
        std::sort(made.sorted.begin(), made.sorted.end(),
                  [](const Alias& a, const Alias& b) { return byLengthThenText(a.name, b.name); });
        for (const Alias& alias : made.sorted) {
            if (alias.name.size() < 64) {
                made.lengths |= std::uint64_t{1} << alias.name.size();
            } else {
                made.hasLonger = true;
            }
        }
        return made;
    }();
    return built;
}

} // namespace

std::optional<std::string_view> builtInFor(std::string_view name) {
    const Index& aliases = aliasIndex();
    if (!aliases.mayHold(name.size())) return std::nullopt;
    const auto it = std::lower_bound(
        aliases.sorted.begin(), aliases.sorted.end(), name,
        [](const Alias& alias, std::string_view n) { return byLengthThenText(alias.name, n); });
    if (it != aliases.sorted.end() && it->name == name) return it->builtIn;
    return std::nullopt;
}

} // namespace qc::AppAliases
