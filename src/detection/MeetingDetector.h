#pragma once

namespace qc {

class Services;

// Live-call detection: samples the microphone, cameras and screen capture every second.
// Its behaviour arrives with the protection itself; until then every call does nothing. Methods are
// virtual so that tests of its callers can install a recording stand-in through Services::put.
class MeetingDetector {
public:
    explicit MeetingDetector(Services& services);
    virtual ~MeetingDetector() = default;
    MeetingDetector(const MeetingDetector&) = delete;
    MeetingDetector& operator=(const MeetingDetector&) = delete;

    static MeetingDetector& shared();

    virtual bool isDetectingNow() const;
    virtual void recheckNow();

protected:
    Services& services_;
};

} // namespace qc
