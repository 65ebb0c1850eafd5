#pragma once

namespace qc {

class Services;

// Live-call detection: samples the microphone, cameras and screen capture every second.
// Its behaviour arrives with call detection itself; until then every call does nothing.
class MeetingDetector final {
public:
    explicit MeetingDetector(Services& services);
    MeetingDetector(const MeetingDetector&) = delete;
    MeetingDetector& operator=(const MeetingDetector&) = delete;

    static MeetingDetector& shared();

    bool isDetectingNow() const;
    void recheckNow();

private:
    [[maybe_unused]] Services& services_;
};

} // namespace qc
