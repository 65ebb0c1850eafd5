#include "core/AppAliases.h"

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

std::optional<std::string_view> builtInFor(std::string_view name) {
    for (const Alias& alias : all()) {
        if (alias.name == name) return alias.builtIn;
    }
    return std::nullopt;
}

} // namespace qc::AppAliases
