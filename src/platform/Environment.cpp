/*
 * Supplies the fallback wording: one default-constructed object, shared by all callers.
 */
#include "platform/Environment.h"

namespace qc {

const Wording& Environment::wording() const {
    static const Wording asWritten;
    return asWritten;
}

} // namespace qc
