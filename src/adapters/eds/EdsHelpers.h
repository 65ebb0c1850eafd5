#pragma once

// Small pieces the calendar adapter's files all need when they talk to the client libraries.

#include <ctime>
#include <memory>
#include <string>

using GError = struct _GError;

namespace qc {

// libical-glib and libecal hand out new GObject references from their getters; each is released here.
struct Unref {
    void operator()(void* object) const;
};
template <class T> using Owned = std::unique_ptr<T, Unref>;

// The message of a GLib error, which it frees; "unknown error" when there is none.
std::string takeMessage(GError* error);

// t as an iCalendar UTC date-time ("20300304T090000Z"), as queries and event texts write it.
std::string utcText(std::time_t t);

} // namespace qc
