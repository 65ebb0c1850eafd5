#pragma once

namespace qc {

class Services;

// Tracks which messaging applications run while notifications are held.
// Its behaviour arrives with the protection itself; until then every call does nothing. Methods are
// virtual so that tests of its callers can install a recording stand-in through Services::put.
class NotificationBlocker {
public:
    explicit NotificationBlocker(Services& services);
    virtual ~NotificationBlocker() = default;
    NotificationBlocker(const NotificationBlocker&) = delete;
    NotificationBlocker& operator=(const NotificationBlocker&) = delete;

    static NotificationBlocker& shared();

    virtual void begin();
    virtual void end();
    virtual void cancel();

protected:
    Services& services_;
};

} // namespace qc
