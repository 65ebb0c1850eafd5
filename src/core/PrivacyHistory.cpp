#include "core/PrivacyHistory.h"

#include "core/Json.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/StoredLists.h"

#include <algorithm>

namespace qc {

PrivacyHistory::PrivacyHistory(Services& services)
    : defaults_(services.platform().defaults), runLoop_(services.platform().runLoop) {
    loadedUnseen_ = !defaults_.isReadable();
    if (loadedUnseen_)
        heldEditsDue_ = defaults_.heldEditsDue.connect([this](bool atQuit) { writeHeld(atQuit); });
    auto stored = defaults_.value(Keys::privacySessions);
    if (!stored) return;
    std::optional<std::vector<PrivacySession>> decoded;
    if (auto* bytes = std::get_if<Bytes>(&*stored))
        decoded = json::decodeList<PrivacySession>(*bytes, privacySessionFromJson);
    if (decoded) {
        sessions = std::move(*decoded); // as stored: neither trimmed nor re-sorted
        syncEncoded();
    } else {
        // The log starts empty, but the unreadable bytes stay available: the next save overwrites the key.
        StoredLists::keepUnreadable(defaults_, Keys::privacySessions);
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
    syncEncoded();
    encoded_.insert(encoded_.begin(), encode(list.front()));
    if (encoded_.size() > limit) encoded_.resize(limit);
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
    syncEncoded();
    if (discardIfShorterThan > duration) {
        list.erase(list.begin());
        encoded_.erase(encoded_.begin());
    } else {
        list.front().end = now;
        encoded_.front() = encode(list.front());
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
    // Clearing means every session, those the store could not show too.
    loadedUnseen_ = false;
    recording_ = false;
    sessions = {};
    save();
}

std::optional<std::string> PrivacyHistory::encode(const PrivacySession& session) {
    auto object = toJson(session);
    if (!object) return std::nullopt;
    return json::encode(*object);
}

void PrivacyHistory::syncEncoded() {
    // Whoever assigned the published list directly left the encodings behind: encode it anew once.
    if (encoded_.size() == sessions().size()) return;
    encoded_.clear();
    for (const auto& s : sessions())
        encoded_.push_back(encode(s));
}

void PrivacyHistory::joinUnseen() {
    loadedUnseen_ = false;
    auto stored = defaults_.value(Keys::privacySessions);
    auto* bytes = stored ? std::get_if<Bytes>(&*stored) : nullptr;
    auto decoded = bytes ? json::decodeList<PrivacySession>(*bytes, privacySessionFromJson) : std::nullopt;
    if (!decoded) {
        if (stored) StoredLists::keepUnreadable(defaults_, Keys::privacySessions);
        return;
    }
    // The sessions of this run are newer than those stored and stay first (the open one at the front);
    // the stored ones follow in their order, each listed once.
    auto list = sessions();
    const std::size_t ours = list.size();
    for (auto& session : *decoded) {
        bool known = std::any_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(ours),
                                 [&](const auto& s) { return s.start == session.start; });
        if (!known) list.push_back(std::move(session));
    }
    if (list.size() > limit) list.resize(limit);
    encoded_.clear();
    sessions = std::move(list);
}

void PrivacyHistory::writeHeld(bool atQuit) {
    if (!loadedUnseen_) return;
    if (defaults_.isReadable()) {
        save(); // the stored sessions join this run's, and the whole log is written
    } else if (atQuit) {
        // Quitting while the store still cannot read: this run's sessions go to disk (the store keeps
        // the file it cannot read aside); a run that recorded none writes nothing.
        loadedUnseen_ = false;
        if (!sessions().empty()) save();
    }
    if (!loadedUnseen_) heldEditsDue_.disconnect();
}

void PrivacyHistory::save() {
    if (loadedUnseen_) {
        // Written now, the log of this run alone would replace the sessions the store holds unseen.
        if (!defaults_.isReadable()) return;
        joinUnseen();
    }
    // Each record is encoded once, when it changes; a save only joins the encodings, so a switch does
    // not encode the whole log again.
    syncEncoded();
    std::size_t size = 2;
    for (const auto& e : encoded_) {
        if (!e) return; // a date no JSON number can hold: store nothing
        size += e->size() + 1;
    }
    Bytes bytes;
    bytes.reserve(size);
    bytes.push_back('[');
    for (std::size_t i = 0; i < encoded_.size(); ++i) {
        if (i > 0) bytes.push_back(',');
        bytes.insert(bytes.end(), encoded_[i]->begin(), encoded_[i]->end());
    }
    bytes.push_back(']');
    defaults_.set(Keys::privacySessions, std::move(bytes));
}

} // namespace qc
