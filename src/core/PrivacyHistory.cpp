#include "core/PrivacyHistory.h"

#include "core/Json.h"
#include "core/Services.h"
#include "core/Settings.h"

namespace qc {

PrivacyHistory::PrivacyHistory(Services& services)
    : defaults_(services.platform().defaults), runLoop_(services.platform().runLoop) {
    auto stored = defaults_.value(Keys::privacySessions);
    if (!stored) return;
    std::optional<std::vector<PrivacySession>> decoded;
    if (auto* bytes = std::get_if<Bytes>(&*stored))
        decoded = json::decodeList<PrivacySession>(*bytes, privacySessionFromJson);
    if (decoded) {
        sessions = std::move(*decoded); // as stored: neither trimmed nor re-sorted
    } else {
        // The log starts empty, but the unreadable bytes stay available: the next save overwrites the key.
        defaults_.set(Keys::unreadable(Keys::privacySessions), *stored);
    }
}

PrivacyHistory& PrivacyHistory::shared() {
    return Services::current().get<PrivacyHistory>();
}

void PrivacyHistory::begin(const std::string& label, PrivacySession::Source source) {
    if (recording_) return;
    recording_ = true;
    auto list = sessions();
    list.insert(list.begin(), PrivacySession{runLoop_.now(), std::nullopt, label, source});
    if (list.size() > limit) list.resize(limit);
    sessions = std::move(list);
    save();
}

void PrivacyHistory::end(double discardIfShorterThan) {
    if (!recording_) return;
    if (sessions().empty()) return;
    recording_ = false;
    Date now = runLoop_.now();
    auto list = sessions();
    // A wall clock set back during the session must not make it look shorter than nothing.
    double duration = now - list.front().start;
    if (!(duration > 0)) duration = 0;
    if (discardIfShorterThan > duration) {
        list.erase(list.begin());
    } else {
        list.front().end = now;
    }
    sessions = std::move(list);
    save();
}

std::vector<PrivacySession> PrivacyHistory::sessionsSince(Date date) const {
    std::vector<PrivacySession> out;
    for (const auto& s : sessions()) {
        if (s.start >= date) out.push_back(s);
    }
    return out;
}

double PrivacyHistory::totalDuration(const std::vector<PrivacySession>& list) {
    auto& log = shared();
    std::optional<Date> liveStart;
    if (log.recording_ && !log.sessions().empty()) liveStart = log.sessions().front().start;
    Date now = log.runLoop_.now();
    double total = 0;
    for (const auto& s : list) {
        double d = 0;
        if (s.end) {
            d = *s.end - s.start;
        } else if (liveStart && s.start == *liveStart) {
            d = now - s.start;
        }
        if (d > 0) total += d;
    }
    return total;
}

void PrivacyHistory::clear() {
    recording_ = false;
    sessions = {};
    save();
}

void PrivacyHistory::save() {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& s : sessions()) {
        auto object = toJson(s);
        if (!object) return; // a date no JSON number can hold: store nothing
        array.push_back(std::move(*object));
    }
    defaults_.set(Keys::privacySessions, json::encodeBytes(array));
}

} // namespace qc
