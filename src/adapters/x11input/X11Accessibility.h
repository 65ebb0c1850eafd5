#pragma once

#include "platform/Accessibility.h"

namespace qc {

// X11 has no permission for reading or acting on other applications' input: any client of the server
// may grab keys and replay them. The process is therefore always trusted here, and no prompt exists.
class X11Accessibility final : public Accessibility {
public:
    bool isProcessTrusted(bool prompt) override;
};

} // namespace qc
