#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/Signal.h"

#include <optional>
#include <string>

namespace qc {

class Workspace;

// The one place the settings window says that something it was asked to open did not open (no
// browser, no file manager, nothing for the address): a short line under the pane, with what did not
// open in selectable text, so that a page's address can be copied and opened by hand. It listens while
// it is shown and keeps the last failure until dismissed or until the window leaves the screen.
class OpenFailureNote final : public Component {
public:
    // The workspace of the current Services.
    OpenFailureNote();
    explicit OpenFailureNote(Workspace& workspace);

    Node body() override;
    void onAppear() override;
    void onDisappear() override;

    // The sentence for what did not open: a web page, a folder or file, anything else.
    static std::string headline(const std::string& what);

private:
    Workspace& workspace_;
    Connection listening_;
    std::optional<std::string> failed_;
};

} // namespace qc
