#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/Signal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qc {

class AppState;
class Services;
class Shell;
class Workspace;

// The Focus Shortcuts set-up card at the foot of the General pane: how to make the two Shortcuts,
// whether both exist, a button that opens the Shortcuts application (or re-checks), and a live test that
// runs both once. The sandboxed edition cannot list the Shortcuts and shows a reduced form.
class DoNotDisturbSetupCard final : public Component {
public:
    // AppState and the platform of the current Services.
    DoNotDisturbSetupCard();
    DoNotDisturbSetupCard(AppState& state, Services& services);

    Node body() override;
    void onAppear() override;
    void onDisappear() override;

    bool configured() const { return configured_; }
    bool checking() const { return checking_; }

private:
    // Starts a check of the Shortcuts; only the latest check started writes its answer.
    void check();
    void runTest();
    bool verified() const;

    AppState& state_;
    Services& services_;
    Shell& shell_;
    Workspace& workspace_;
    bool configured_ = false;
    bool checking_ = true;
    bool testing_ = false;
    std::optional<std::string> testResult_;
    std::uint64_t latestCheck_ = 0;
    Connection activation_;
    // Answers hold this weakly: one that arrives after the card is gone writes nothing.
    std::shared_ptr<DoNotDisturbSetupCard*> self_ = std::make_shared<DoNotDisturbSetupCard*>(this);
};

} // namespace qc
