// The calendar service's adapter as a module of its own (libquietcurtain-calendar.so), so that the
// program loads the client library of the calendar service, and the long chain of libraries it brings
// (GIO, the service's mail and data libraries, NSS, Kerberos, SQLite, libsoup), only where there is a
// session bus to reach the service on. The program finds one entry point by name.
#include "adapters/eds/EdsEventStore.h"

extern "C" __attribute__((visibility("default"))) qc::EventStore*
quietcurtain_open_calendars(qc::RunLoop* runLoop) {
    return qc::EdsEventStore::open(*runLoop).release();
}
