#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/OpenPanel.h"
#include "platform/Platform.h"
#include "report/BugReporter.h"

#include <functional>
#include <memory>
#include <string>

namespace qc {

class AppState;

// The sheet in which the user writes a bug report or a feature request, adds screenshots or archives,
// chooses whether the hardware profile goes along, sees the exact document that will be sent, and sends
// it or copies it. 480 × 680 points. Everything it does is the model's (BugReporter): the sheet binds
// its controls to it and calls it. A new sheet makes a new model, so nothing typed survives closing it;
// a send that is running when it closes finishes against the model, unseen.
class BugReportView final : public Component {
public:
    // On the platform of the current Services. dismiss closes the sheet (its Close button and Escape).
    explicit BugReportView(std::function<void()> dismiss = {});
    BugReportView(Platform& platform, std::function<void()> dismiss, ReportSettings settings = {});

    Node body() override;

    // The model of this presentation.
    BugReporter& reporter() { return *reporter_; }

    static constexpr double width = 480;
    static constexpr double height = 680;

private:
    Node header() const;
    Node kindPicker();
    Node descriptionField();
    Node emailField();
    Node attachmentsSection();
    Node diagnosticsToggle();
    Node detailsDisclosure();
    static Node outcomeBanner(const BugReporter::Outcome& outcome);
    Node footer();

    // The file panel for attachments; its answer goes to the model, if the model is still there.
    void addAttachments();

    std::shared_ptr<BugReporter> reporter_;
    OpenPanel& openPanel_;
    std::function<void()> dismiss_;
    bool showDetails_ = false;
};

// "Plus 2 attachments, uploaded when you press Send: a.png (12 KB), b.zip (1.2 MB). Screenshots and
// archives can show more than you meant to — check them first."
std::string attachmentNotice(const std::vector<PendingAttachment>& attachments);

// The report sheet where the settings window presents it: shown while state.showBugReport is true, a
// fresh BugReportView (and model) each time; closing it sets the flag back to false. The settings root
// places this node anywhere in its body; it takes no room there.
Node BugReportSheet(AppState& state);
// The same, shown while isPresented reads true; closing it writes false.
Node BugReportSheet(Binding<bool> isPresented);

} // namespace qc
