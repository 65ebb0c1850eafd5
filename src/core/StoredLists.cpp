#include "core/StoredLists.h"

#include "core/Json.h"
#include "core/Settings.h"
#include "platform/Defaults.h"

namespace qc {

namespace {

template <class Record> void writeList(Defaults& defaults, const char* key, const std::vector<Record>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& record : list)
        array.push_back(toJson(record));
    defaults.set(key, json::encodeBytes(array));
}

// The stored list under key, or none when it is absent; an unreadable value is kept aside and reads
// as none too.
template <class Record>
std::optional<std::vector<Record>> readList(Defaults& defaults, const char* key,
                                            std::optional<Record> (*fromJson)(const nlohmann::json&)) {
    std::optional<std::vector<Record>> list;
    if (auto bytes = defaults.dataValue(key)) list = json::decodeList<Record>(*bytes, fromJson);
    if (!list && defaults.value(key)) StoredLists::keepUnreadable(defaults, key);
    return list;
}

template <class Record> const Record* findById(const std::vector<Record>& list, const std::string& id) {
    for (const auto& record : list) {
        if (record.id() == id) return &record;
    }
    return nullptr;
}

// Three lists of one kind: as loaded, as now, as stored. The session's edits (now against as loaded)
// made on the stored list.
template <class Record>
std::vector<Record> replayEdits(const std::vector<Record>& atLoad, const std::vector<Record>& current,
                                const std::vector<Record>& stored) {
    std::vector<Record> out;
    for (const auto& record : stored) {
        const Record* before = findById(atLoad, record.id());
        const Record* now = findById(current, record.id());
        if (before && !now) continue; // removed this session
        bool editedHere = now && !(before && *before == *now);
        out.push_back(editedHere ? *now : record);
    }
    for (const auto& record : current) {
        if (findById(stored, record.id())) continue;
        // What the load gave an empty store and nobody touched is no edit: the stored list left it out.
        const Record* before = findById(atLoad, record.id());
        if (!before || !(*before == record)) out.push_back(record);
    }
    return out;
}

template <class Record>
std::optional<std::vector<Record>>
rebasedList(Defaults& defaults, const char* key, std::optional<Record> (*fromJson)(const nlohmann::json&),
            const std::vector<Record>& atLoad, const std::vector<Record>& current) {
    if (!defaults.isReadable()) return std::nullopt;
    auto stored = readList<Record>(defaults, key, fromJson);
    if (!stored) return current;
    return replayEdits(atLoad, current, *stored);
}

} // namespace

std::set<std::string> splitLines(const std::string& text) {
    std::set<std::string> out;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) out.insert(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return out;
}

std::string joinLines(const std::set<std::string>& pieces) {
    std::string out;
    // std::set<std::string> iterates in byte order, which is code-point order for UTF-8.
    for (const auto& piece : pieces) {
        if (!out.empty()) out += '\n';
        out += piece;
    }
    return out;
}

namespace StoredLists {

namespace {
// A bound on the side keys of one key, so that a store filled by another tool cannot make a launch slow.
constexpr int kMaxUnreadableVersions = 100;
} // namespace

const std::vector<AppBlurRule>& defaultBlurRules() {
    static const std::vector<AppBlurRule> rules{
        {"com.tinyspeck.slackmacgap", "Slack", "bubble.left.and.bubble.right.fill", true},
        {"net.whatsapp.WhatsApp", "WhatsApp", "message.fill", true},
        {"com.apple.mail", "Mail", "envelope.fill", true},
        {"com.apple.MobileSMS", "Messages", "message.circle.fill", true},
        {"com.1password.1password", "1Password", "key.fill", true},
        {"com.bitwarden.desktop", "Bitwarden", "key.fill", true},
        {"org.keepassxc.keepassxc", "KeePassXC", "key.fill", true},
        {"com.apple.Passwords", "Passwords", "key.fill", true},
        {"org.whispersystems.signal-desktop", "Signal", "lock.message.fill", true},
        {"ru.keepcoder.Telegram", "Telegram", "paperplane.fill", true},
        {"com.apple.Safari", "Safari", "safari.fill", false},
        {"com.apple.Notes", "Notes", "note.text", false},
        {"com.spotify.client", "Spotify", "music.note", false},
    };
    return rules;
}

MergeResult mergedBlurRules(const std::optional<std::vector<AppBlurRule>>& stored,
                            const std::vector<AppBlurRule>& defaults,
                            const std::optional<std::set<std::string>>& offered) {
    std::set<std::string> defaultIds;
    for (const auto& rule : defaults)
        defaultIds.insert(rule.bundleId);
    if (!stored) return {defaults, defaultIds};

    std::vector<AppBlurRule> merged;
    std::set<std::string> storedIds;
    for (auto rule : *stored) {
        if (rule.bundleId == "com.apple.Safari" && rule.name == "Safari Private Windows")
            rule.name = "Safari";
        storedIds.insert(rule.bundleId);
        merged.push_back(std::move(rule));
    }
    std::set<std::string> offeredIds = offered.value_or(std::set<std::string>{});
    for (const auto& rule : defaults) {
        if (!storedIds.count(rule.bundleId) && !offeredIds.count(rule.bundleId)) merged.push_back(rule);
    }
    offeredIds.insert(defaultIds.begin(), defaultIds.end());
    return {std::move(merged), std::move(offeredIds)};
}

Loaded load(Defaults& defaults) {
    Loaded out;
    out.customMeetingApps =
        readList<CustomMeetingApp>(defaults, Keys::customMeetingApps, customMeetingAppFromJson);
    out.ignoredApps = readList<IgnoredApp>(defaults, Keys::ignoredApps, ignoredAppFromJson);

    auto stored = readList<AppBlurRule>(defaults, Keys::appBlurRules, appBlurRuleFromJson);
    std::optional<std::set<std::string>> offered;
    if (auto text = defaults.stringValue(Keys::offeredDefaultBlurRules)) offered = splitLines(*text);
    auto merged = mergedBlurRules(stored, defaultBlurRules(), offered);
    out.appBlurRules = std::move(merged.rules);
    out.storeUnreadable = !defaults.isReadable();
    // Unseen, the stored rules may lack a built-in the user removed: only a store that reads says so.
    if (!out.storeUnreadable) defaults.set(Keys::offeredDefaultBlurRules, joinLines(merged.offered));
    return out;
}

std::optional<std::vector<AppBlurRule>> rebased(Defaults& defaults, const std::vector<AppBlurRule>& atLoad,
                                                const std::vector<AppBlurRule>& current) {
    return rebasedList<AppBlurRule>(defaults, Keys::appBlurRules, appBlurRuleFromJson, atLoad, current);
}
std::optional<std::vector<CustomMeetingApp>> rebased(Defaults& defaults,
                                                     const std::vector<CustomMeetingApp>& atLoad,
                                                     const std::vector<CustomMeetingApp>& current) {
    return rebasedList<CustomMeetingApp>(defaults, Keys::customMeetingApps, customMeetingAppFromJson, atLoad,
                                         current);
}
std::optional<std::vector<IgnoredApp>> rebased(Defaults& defaults, const std::vector<IgnoredApp>& atLoad,
                                               const std::vector<IgnoredApp>& current) {
    return rebasedList<IgnoredApp>(defaults, Keys::ignoredApps, ignoredAppFromJson, atLoad, current);
}

void save(Defaults& defaults, const std::vector<AppBlurRule>& rules) {
    writeList(defaults, Keys::appBlurRules, rules);
}
void save(Defaults& defaults, const std::vector<CustomMeetingApp>& apps) {
    writeList(defaults, Keys::customMeetingApps, apps);
}
void save(Defaults& defaults, const std::vector<IgnoredApp>& apps) {
    writeList(defaults, Keys::ignoredApps, apps);
}

void keepUnreadable(Defaults& defaults, const std::string& key) {
    auto raw = defaults.value(key);
    if (!raw) return;
    // Each unreadable version gets a side key of its own ("<key>.unreadable", then ".2", ".3", ...), so a
    // second one never overwrites the first; a version kept already (the same value found again at the
    // next launch) is not kept twice.
    for (int n = 1; n <= kMaxUnreadableVersions; ++n) {
        std::string side = Keys::unreadable(key, n);
        auto existing = defaults.value(side);
        if (existing == raw) return;
        if (!existing) {
            defaults.set(side, *raw);
            return;
        }
    }
}

} // namespace StoredLists

} // namespace qc
