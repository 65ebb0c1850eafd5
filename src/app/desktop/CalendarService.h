#pragma once

#include "platform/EventStore.h"
#include "platform/RunLoop.h"

#include <memory>
#include <string>

namespace qc {

// The desktop's calendar service, through its adapter module (libquietcurtain-calendar.so) loaded only
// where a session bus can be reached: without one the service cannot answer, and the module's libraries
// would only cost the launch time and memory. None (with one line on standard error saying why) when
// there is no session bus, the module cannot be loaded, or the service does not answer.
std::unique_ptr<EventStore> openCalendarService(RunLoop& runLoop);

// Why no session bus can be reached from this environment, or empty when one may be: no address and no
// bus in the runtime folder, or an address that names a socket file that is not there.
std::string missingSessionBus(const char* address, const char* runtimeFolder);

} // namespace qc
