#pragma once

#include "kit/Component.h"
#include "kit/Node.h"

#include <functional>
#include <string>

namespace qc {

class Shell;

// A small round symbol button without a bezel; a faint circle shows behind it while the pointer is over
// it. Its label is both the tool tip and the accessible name.
class IconButton final : public Component {
public:
    IconButton(std::string system, std::string label, std::function<void()> action);
    void update(std::string system, std::string label, std::function<void()> action);

    Node body() override;
    bool hovering() const { return hovering_; }

private:
    std::string system_;
    std::string label_;
    std::function<void()> action_;
    bool hovering_ = false;
};

// The popover's top band: the brand, the button that opens the settings window and the quit button.
Node HeaderBar(Shell& shell);

} // namespace qc
