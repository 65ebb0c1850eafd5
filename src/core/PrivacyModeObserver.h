#pragma once

namespace qc {

class AppState;
class Services;

// The one observer of AppState::isPrivacyActive. It runs synchronously inside every assignment, with the
// value the field held before, and is the only road by which protections are engaged or released and
// sessions opened or closed: it asks the engine to announce and reconcile (window masking included),
// opens or closes the session record, and tells calendar auto-arm why protection went off. It consumes
// the pending fields that callers deposited, in every case. An assignment made while it runs (from a
// protection it calls) is applied after it finishes, with an observer run of its own, so the flag, the
// protections and the session log never disagree.
class PrivacyModeObserver {
public:
    explicit PrivacyModeObserver(Services& services) : services_(services) {}

    void didSet(AppState& state, bool old);

private:
    void switchedOn(AppState& state);
    void switchedOff(AppState& state);

    Services& services_;
};

} // namespace qc
