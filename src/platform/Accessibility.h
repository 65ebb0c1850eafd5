#pragma once

namespace qc {

// Whether the system trusts this process with Accessibility: what lets it consume a keystroke before the
// application in front sees it (the paste guard needs that).
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // The trust as it stands. With prompt, a process that is not trusted also has the system show its
    // own request to the user; the answer still reflects the moment of the call.
    virtual bool isProcessTrusted(bool prompt) = 0;
};

} // namespace qc
