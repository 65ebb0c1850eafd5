/*
 * Copies an error's text before freeing it, releases object references and formats UTC times;
 * after takeMessage the caller must not touch the error again.
 */
#include "adapters/eds/EdsHelpers.h"

#include <glib-object.h>

namespace qc {

void Unref::operator()(void* object) const {
    if (object) g_object_unref(object);
}

std::string takeMessage(GError* error) {
    std::string message = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return message;
}

std::string utcText(std::time_t t) {
    char text[32];
    std::tm fields{};
    gmtime_r(&t, &fields);
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &fields);
    return text;
}

} // namespace qc
