#include "protections/ClipboardSanitizer.h"

#include "core/Services.h"

namespace qc {

ClipboardSanitizer::ClipboardSanitizer(Services& services) : services_(services) {}

ClipboardSanitizer& ClipboardSanitizer::shared() {
    return Services::current().get<ClipboardSanitizer>();
}

void ClipboardSanitizer::syncState() {}

} // namespace qc
