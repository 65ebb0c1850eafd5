#include "protections/NotificationBlocker.h"

#include "core/Services.h"

namespace qc {

NotificationBlocker::NotificationBlocker(Services& services) : services_(services) {}

NotificationBlocker& NotificationBlocker::shared() {
    return Services::current().get<NotificationBlocker>();
}

void NotificationBlocker::begin() {}
void NotificationBlocker::end() {}
void NotificationBlocker::cancel() {}

} // namespace qc
