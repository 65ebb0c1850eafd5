#pragma once

namespace qc {

class Services;

// The paste guard: holds pastes that look like secrets while Privacy Mode is on.
// Its behaviour arrives with the protection itself; until then every call does nothing.
class ClipboardSanitizer final {
public:
    explicit ClipboardSanitizer(Services& services);
    ClipboardSanitizer(const ClipboardSanitizer&) = delete;
    ClipboardSanitizer& operator=(const ClipboardSanitizer&) = delete;

    static ClipboardSanitizer& shared();

    void syncState();

private:
    [[maybe_unused]] Services& services_;
};

} // namespace qc
