#pragma once

#include "core/PrivacySession.h"
#include "platform/Signal.h"

#include <optional>
#include <string>
#include <vector>

namespace qc {

class Services;
class Defaults;
class RunLoop;

// The log of Privacy Mode periods, newest first, at most 100 after every begin, kept in the defaults
// store under "privacySessions".
class PrivacyHistory {
public:
    static constexpr std::size_t limit = 100;

    explicit PrivacyHistory(Services& services);
    PrivacyHistory(const PrivacyHistory&) = delete;
    PrivacyHistory& operator=(const PrivacyHistory&) = delete;

    static PrivacyHistory& shared();

    Signal<> objectWillChange;
    Published<std::vector<PrivacySession>> sessions{objectWillChange};

    // Opens a session now, unless one is open.
    void begin(const std::string& label, PrivacySession::Source source);
    // Closes the open session now, or removes it when it lasted less than the threshold in seconds.
    void end(double discardIfShorterThan);
    bool isRecording() const { return recording_; }
    std::vector<PrivacySession> sessionsSince(Date date) const;
    static double totalDuration(const std::vector<PrivacySession>& sessions);
    void clear();

private:
    static std::optional<std::string> encode(const PrivacySession& session);
    void syncEncoded();
    void save();
    void joinUnseen();
    // The store says the log held back is due (see Defaults::heldEditsDue).
    void writeHeld(bool atQuit);

    Defaults& defaults_;
    RunLoop& runLoop_;
    bool recording_ = false;
    // Loaded while the store could not be read: the log started empty and more may be stored. Nothing
    // is written while the store still cannot be read; once it can, the stored sessions join the log.
    bool loadedUnseen_ = false;
    // The stored JSON text of each session, in list order; none for a session no JSON can hold.
    std::vector<std::optional<std::string>> encoded_;
    Connection heldEditsDue_;
};

} // namespace qc
