#pragma once

namespace qc {

class Services;

// The paste guard: holds pastes that look like secrets while Privacy Mode is on.
// Its behaviour arrives with the protection itself; until then every call does nothing. Methods are
// virtual so that tests of its callers can install a recording stand-in through Services::put.
class ClipboardSanitizer {
public:
    explicit ClipboardSanitizer(Services& services);
    virtual ~ClipboardSanitizer() = default;
    ClipboardSanitizer(const ClipboardSanitizer&) = delete;
    ClipboardSanitizer& operator=(const ClipboardSanitizer&) = delete;

    static ClipboardSanitizer& shared();

    virtual void syncState();

protected:
    Services& services_;
};

} // namespace qc
