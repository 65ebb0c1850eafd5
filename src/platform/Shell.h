#pragma once

#include <string>

namespace qc {

// The application shell around the views: what they ask of the application and of the desktop it runs
// on. Grows with what the views need.
class Shell {
public:
    virtual ~Shell() = default;

    // Sends a named action to the application, with no target and no sender: the first object in the
    // responder chain that answers it runs it (the application delegate answers "openPreferences").
    virtual void sendAction(const std::string& name) = 0;
    // The confirming quit of the popover and the settings sidebar: while Privacy Mode is on the user is
    // asked first, and only a confirmation goes on to end the application; otherwise it ends at once.
    virtual void quitConfirmingIfProtected() = 0;
};

} // namespace qc
