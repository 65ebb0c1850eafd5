#include "core/AppState.h"

#include "core/Json.h"
#include "core/PrivacyEngine.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "detection/MeetingDetector.h"
#include "protections/WindowBlurOverlay.h"

#include <algorithm>

namespace qc {

namespace {

template <class Record>
std::optional<std::vector<Record>> decodeList(const Bytes& bytes,
                                              std::optional<Record> (*fromJson)(const nlohmann::json&)) {
    auto parsed = json::parse(bytes);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    std::vector<Record> out;
    out.reserve(parsed->size());
    for (const auto& element : *parsed) {
        auto record = fromJson(element);
        if (!record) return std::nullopt; // one bad element makes the whole list unreadable
        out.push_back(std::move(*record));
    }
    return out;
}

template <class Record> void writeList(Defaults& defaults, const char* key, const std::vector<Record>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& record : list)
        array.push_back(toJson(record));
    defaults.set(key, json::encodeBytes(array));
}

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
    for (const auto& piece :
         pieces) { // std::set<std::string> iterates in byte order, which is code-point order for UTF-8
        if (!out.empty()) out += '\n';
        out += piece;
    }
    return out;
}

} // namespace

const std::vector<AppBlurRule>& AppState::defaultBlurRules() {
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

const std::vector<std::int64_t>& AppState::leadMinuteOptions() {
    static const std::vector<std::int64_t> options{1, 5, 10, 15, 30};
    return options;
}

AppState::AppState(Services& services)
    : services_(services), defaults_(services.platform().defaults), runLoop_(services.platform().runLoop) {
    isPrivacyActive.setDidSet([this](const bool& old) { privacyActiveDidSet(old); });
    appBlurRules.setDidSet([this](const auto&) { writeList(defaults_, Keys::appBlurRules, appBlurRules()); });
    customMeetingApps.setDidSet(
        [this](const auto&) { writeList(defaults_, Keys::customMeetingApps, customMeetingApps()); });
    ignoredApps.setDidSet([this](const auto&) { writeList(defaults_, Keys::ignoredApps, ignoredApps()); });
    loadStoredLists();
}

AppState& AppState::shared() {
    return Services::current().get<AppState>();
}

Date AppState::now() const {
    return runLoop_.now();
}

void AppState::keepUnreadable(const std::string& key) {
    if (auto raw = defaults_.value(key)) defaults_.set(Keys::unreadable(key), *raw);
}

void AppState::loadStoredLists() {
    if (auto bytes = defaults_.dataValue(Keys::customMeetingApps)) {
        if (auto list = decodeList<CustomMeetingApp>(*bytes, customMeetingAppFromJson)) {
            customMeetingApps = std::move(*list);
        } else {
            keepUnreadable(Keys::customMeetingApps);
        }
    } else if (defaults_.value(Keys::customMeetingApps)) {
        keepUnreadable(Keys::customMeetingApps);
    }
    if (auto bytes = defaults_.dataValue(Keys::ignoredApps)) {
        if (auto list = decodeList<IgnoredApp>(*bytes, ignoredAppFromJson)) {
            ignoredApps = std::move(*list);
        } else {
            keepUnreadable(Keys::ignoredApps);
        }
    } else if (defaults_.value(Keys::ignoredApps)) {
        keepUnreadable(Keys::ignoredApps);
    }

    std::optional<std::vector<AppBlurRule>> stored;
    if (auto bytes = defaults_.dataValue(Keys::appBlurRules)) {
        stored = decodeList<AppBlurRule>(*bytes, appBlurRuleFromJson);
    }
    if (!stored && defaults_.value(Keys::appBlurRules)) keepUnreadable(Keys::appBlurRules);
    std::optional<std::set<std::string>> offered;
    if (auto text = defaults_.stringValue(Keys::offeredDefaultBlurRules)) offered = splitLines(*text);

    auto merged = mergedBlurRules(stored, defaultBlurRules(), offered);
    appBlurRules = std::move(merged.rules);
    defaults_.set(Keys::offeredDefaultBlurRules, joinLines(merged.offered));
}

AppState::MergeResult AppState::mergedBlurRules(const std::optional<std::vector<AppBlurRule>>& stored,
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

// --- Settings ---

template <class T> T AppState::get(const Setting<T>& setting) const {
    const std::string key(setting.key);
    if constexpr (std::is_same_v<T, bool>) {
        return defaults_.boolValue(key).value_or(setting.defaultValue);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return defaults_.intValue(key).value_or(setting.defaultValue);
    } else if constexpr (std::is_same_v<T, double>) {
        return defaults_.doubleValue(key).value_or(setting.defaultValue);
    } else {
        return defaults_.stringValue(key).value_or(setting.defaultValue);
    }
}
template bool AppState::get(const Setting<bool>&) const;
template std::int64_t AppState::get(const Setting<std::int64_t>&) const;
template double AppState::get(const Setting<double>&) const;
template std::string AppState::get(const Setting<std::string>&) const;

template <class T> void AppState::store(const Setting<T>& setting, T value) {
    if (setting.effect == SettingEffect::announce) objectWillChange.emit();
    defaults_.set(std::string(setting.key), DefaultsValue(std::move(value)));
}

void AppState::set(const Setting<bool>& setting, bool value) {
    bool old = get(setting);
    store(setting, value);
    switch (setting.effect) {
    case SettingEffect::reconcile:
        PrivacyEngine::shared().reconcile();
        break;
    case SettingEffect::reopenDetection:
        if (value && !old) {
            lastUserDisarmAt.reset();
            MeetingDetector::shared().recheckNow();
        }
        break;
    default:
        break;
    }
}

void AppState::set(const Setting<std::int64_t>& setting, std::int64_t value) {
    std::int64_t old = get(setting);
    store(setting, value);
    if (setting.effect == SettingEffect::reevaluateCalendar && get(setting) != old) {
        auto& calendar = CalendarAutoArm::shared();
        if (get(Settings::calendarAutoArm)) calendar.evaluate();
    }
}

void AppState::set(const Setting<double>& setting, double value) {
    store(setting, value);
}

void AppState::set(const Setting<std::string>& setting, std::string value) {
    store(setting, std::move(value));
}

std::set<std::string> AppState::calendarExcludedIDs() const {
    return splitLines(get(Settings::calendarExcludedIDsRaw));
}

void AppState::setCalendarExcludedIDs(const std::set<std::string>& ids) {
    set(Settings::calendarExcludedIDsRaw, joinLines(ids));
}

double AppState::calendarLeadSeconds() const {
    // In double: a stored minute count from outside may be far beyond what seconds fit in an integer.
    return static_cast<double>(get(Settings::calendarLeadMinutes)) * 60.0;
}

std::optional<Date> AppState::calendarLastCheck() const {
    double stamp = get(Settings::calendarLastCheckStamp);
    if (!(stamp > 0)) return std::nullopt; // 0, negative or NaN: never checked
    if (std::isinf(stamp)) return Date::distantFuture();
    return Date::since2001(stamp);
}

void AppState::recordCalendarCheck(const std::string& status) {
    set(Settings::calendarLastCheckStamp, now().secondsSince2001());
    set(Settings::calendarLastCheckStatus, status);
}

bool AppState::isSandboxed() {
    return Services::current().platform().environment.variable("APP_SANDBOX_CONTAINER_ID").has_value();
}

// --- Operations ---

void AppState::toggleMasterState() {
    isPrivacyActive = !isPrivacyActive();
}

void AppState::peekAtFrontWindow() {
    auto group = WindowBlurOverlay::shared().frontWindowGroup();
    if (group.empty()) return;
    peekWindowIDs = std::move(group);
    peekUntil = now() + peekDuration;
}

void AppState::pauseAutoArm(std::optional<double> seconds) {
    Date until = seconds ? now() + *seconds : Date::distantFuture();
    setAutoArmPausedUntil(until);
    if (autoArmed && isPrivacyActive()) {
        pendingDisarmReason = DisarmReason::pause;
        isPrivacyActive = false;
    }
}

void AppState::resumeAutoArm() {
    setAutoArmPausedUntil(std::nullopt);
    lastUserDisarmAt.reset();
    if (get(Settings::calendarAutoArm)) CalendarAutoArm::shared().evaluate();
    MeetingDetector::shared().recheckNow();
}

std::optional<Date> AppState::autoArmPausedUntil() const {
    double stamp = get(Settings::autoArmPausedUntilStamp);
    if (!(stamp > 0)) return std::nullopt; // 0, negative or NaN: not paused
    auto until = dateFromStamp1970(stamp);
    if (!until || !(*until > now())) return std::nullopt;
    return until;
}

void AppState::setAutoArmPausedUntil(std::optional<Date> date) {
    set(Settings::autoArmPausedUntilStamp, date ? date->secondsSince1970() : 0.0);
}

void AppState::addCalendarSessionEvent(const CalendarSessionEvent& event) {
    auto events = calendarSessionEvents();
    auto it = std::find_if(events.begin(), events.end(), [&](const auto& e) { return e.id == event.id; });
    if (it != events.end()) {
        *it = event;
    } else {
        events.push_back(event);
    }
    calendarSessionEvents = std::move(events);
}

// --- Derived values ---

bool AppState::isAutoArmPausedIndefinitely() const {
    auto until = autoArmPausedUntil();
    return until && (*until - now()) > 31536000.0;
}

std::optional<Date> AppState::nextArmDate() const {
    if (!nextMeeting()) return std::nullopt;
    return nextMeeting()->start - calendarLeadSeconds();
}

bool AppState::isPreMeetingArm() const {
    if (!isPrivacyActive() || currentArmSource() != PrivacySession::Source::calendar) return false;
    const auto& events = calendarSessionEvents();
    if (events.empty()) return false;
    Date t = now();
    return std::all_of(events.begin(), events.end(), [&](const auto& e) { return e.start > t; });
}

std::optional<UpcomingMeeting> AppState::preMeetingEvent() const {
    const auto& events = calendarSessionEvents();
    if (events.empty()) return std::nullopt;
    const CalendarSessionEvent* earliest = &events.front();
    for (const auto& e : events) {
        if (e.start < earliest->start) earliest = &e; // strict: the earlier in the list wins ties
    }
    return UpcomingMeeting{earliest->title, earliest->start, earliest->service};
}

bool AppState::presentModeActive() const {
    return get(Settings::presentModeEngaged) && isPrivacyActive();
}

bool AppState::isPeeking() const {
    return peekUntil() && (*peekUntil() - now()) > 0 && !peekWindowIDs.empty();
}

std::set<std::string> AppState::ignoredBundleIds() const {
    std::set<std::string> ids;
    for (const auto& app : ignoredApps())
        ids.insert(app.bundleId);
    return ids;
}

std::string_view toString(AppState::DisarmReason reason) {
    switch (reason) {
    case AppState::DisarmReason::callEnded:
        return "callEnded";
    case AppState::DisarmReason::calendarHoldEnded:
        return "calendarHoldEnded";
    case AppState::DisarmReason::pause:
        return "pause";
    case AppState::DisarmReason::quit:
        return "quit";
    }
    return "";
}

} // namespace qc
