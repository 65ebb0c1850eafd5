#pragma once

namespace qc {

// The user's Accessibility permission: whether this process may read and act on other applications'
// input (a key tap needs it).
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether the process is trusted now. With prompt, a process that is not trusted also has the system
    // ask the user to grant it; the answer, if any, comes later and is read by a later check.
    virtual bool isProcessTrusted(bool prompt) = 0;
};

} // namespace qc
