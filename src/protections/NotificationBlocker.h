#pragma once

namespace qc {

class Services;

// Tracks which messaging applications run while notifications are held.
// Its behaviour arrives with the protection itself; until then every call does nothing.
class NotificationBlocker final {
public:
    explicit NotificationBlocker(Services& services);
    NotificationBlocker(const NotificationBlocker&) = delete;
    NotificationBlocker& operator=(const NotificationBlocker&) = delete;

    static NotificationBlocker& shared();

    void begin();
    void end();
    void cancel();

private:
    [[maybe_unused]] Services& services_;
};

} // namespace qc
