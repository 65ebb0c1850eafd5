/*
 * Builds the bug report sheet and passes what the user does in it to a BugReporter, which holds
 * the form's values, the attachments and the outcome of a send. body puts the section builders
 * together; they read the reporter's current values and bind the input fields straight to them.
 * Apart from the reporter, the view's own changing state is whether the details are unfolded.
 * Handlers that may run late, such as the file panel's answer, hold the reporter weakly, while the
 * footer's buttons go through the view itself. The sheet functions at the end present the view and
 * give it a way to close itself.
 */
#include "report/BugReportView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "kit/ByteCountFormat.h"

#include <utility>

namespace qc {

namespace {

// The values are matched by position, so their order must follow that of ReportPorts.
ReportPorts portsOf(Platform& platform) {
    return {platform.runLoop,     platform.background, platform.defaults,
            platform.environment, platform.http,       platform.pasteboard};
}

// The panel's filter is built from the reporter's own list of content types, so a type added there
// is offered here without a change. Names and extensions are copied into strings that the choice
// owns.
FileChoice attachmentChoice() {
    FileChoice choice;
    choice.allowsMultipleSelection = true;
    choice.canChooseDirectories = false;
    choice.canChooseFiles = true;
    for (const AttachmentType& type : BugReporter::allowedContentTypes()) {
        FileType fileType{std::string(type.name), {}};
        for (std::string_view extension : type.extensions)
            fileType.extensions.emplace_back(extension);
        choice.allowedTypes.push_back(std::move(fileType));
    }
    choice.message = BugReporter::attachPanelMessage;
    return choice;
}

// The kind picker's segments are tagged with the kinds' raw values.
Binding<std::string> kindTag(Published<ReportKind>& kind) {
    // Both closures keep a reference to kind, so the binding must not be used after the reporter
    // that owns it is gone.
    return Binding<std::string>{[&kind] { return std::string(rawValue(kind())); },
                                [&kind](std::string tag) {
                                    // A tag that matches no kind leaves the current one as it was.
                                    for (ReportKind each : allReportKinds) {
                                        if (rawValue(each) == tag) kind = each;
                                    }
                                }};
}

// A text that wraps onto as many lines as it needs.
Node Wrapping(std::string text) {
    return Text(std::move(text)).fixedSize(false, true);
}

// These texts are written in macOS terms and go through desktopText where they are shown, so a new
// use needs that call too.
constexpr const char* kScreenshotTip =
    "Press ⌘⇧4 while the problem is on screen, then attach the file from your desktop. A shot taken with "
    "Privacy Mode on shows the masks, which is exactly what a blurring bug needs.";
// The user decides on the strength of this text. A field added to BugReportPayload::Diagnostics
// has to be reflected here as well.
constexpr const char* kDiagnosticsOn =
    "Adds your Mac model, CPU/RAM, locale, time zone and thermal state so the bug is easier to reproduce. "
    "No name, account, files or device identifier — but your time zone does show the rough region you "
    "are in. Turn this off to leave the profile out.";
constexpr const char* kDiagnosticsOff =
    "Only your message, the app and macOS versions, and — if you added them — your email and attachments "
    "will be sent. Turn this on to add a hardware profile that helps us reproduce the bug faster.";

} // namespace

// Two files give "Plus 2 attachments, uploaded when you press Send: a.png (size), b.zip (size)"
// and then the warning; one file gives "Plus 1 attachment". detailsDisclosure shows the notice
// only for a list that is not empty, as an empty one would read "Plus 0 attachments".
std::string attachmentNotice(const std::vector<PendingAttachment>& attachments) {
    std::string text = "Plus " + std::to_string(attachments.size()) + " attachment" +
                       (attachments.size() == 1 ? "" : "s") + ", uploaded when you press Send: ";
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        if (i > 0) text += ", ";
        text += attachments[i].filename + " (" + formatByteCount(attachments[i].size) + ")";
    }
    return text + ". Screenshots and archives can show more than you meant to — check them first.";
}

// For use inside the running app: the platform comes from the current Services. The other
// constructor takes it as an argument, so the view can also be built on a platform of the caller's
// choice.
BugReportView::BugReportView(std::function<void()> dismiss)
    : BugReportView(Services::current().platform(), std::move(dismiss)) {}

BugReportView::BugReportView(Platform& platform, std::function<void()> dismiss, ReportSettings settings)
    : reporter_(BugReporter::create(portsOf(platform), settings)), openPanel_(platform.openPanel),
      dismiss_(std::move(dismiss)) {
    // The builders copy the reporter's values into nodes at the time they run, so the view has to
    // hear of each change to show it.
    observe(reporter_->objectWillChange);
}

void BugReportView::addAttachments() {
    // The answer may come after the sheet has closed. The callback therefore holds neither the
    // view nor a strong reference to the reporter, and a pick that arrives when the reporter is
    // gone is dropped.
    openPanel_.chooseFiles(attachmentChoice(), [model = std::weak_ptr(reporter_)](OpenPanel::Answer answer) {
        // Cancelled: nothing changes, not even a message shown from an earlier pick.
        if (!answer) return;
        if (auto reporter = model.lock()) reporter->addAttachments(*answer);
    });
}

Node BugReportView::header() const {
    const bool bug = reporter_->kind() == ReportKind::bug;
    return HStack(
               10,
               {Image(bug ? "ladybug.fill" : "lightbulb.fill")
                    .font(18, Weight::semibold)
                    .foreground(bug ? Color::red : Color::orange),
                VStack(1,
                       {Text(bug ? "Report a Bug" : "Request a Feature").font(15, Weight::bold),
                        Text(bug ? "Tell us what went wrong — it goes straight to the makers of Quietcurtain."
                                 : "Tell us what's missing — it goes straight to the makers of Quietcurtain.")
                            .font(11.5)
                            .foreground(Color::secondary)},
                       HAlign::leading),
                Spacer()})
        .padding(16);
}

Node BugReportView::kindPicker() {
    // The tags must be exactly the raw values, because kindTag compares the chosen tag with them
    // to find the kind.
    return Picker("", kindTag(reporter_->kind),
                  {Text("Bug").tag(std::string(rawValue(ReportKind::bug))),
                   Text("Feature Request").tag(std::string(rawValue(ReportKind::feature)))})
        .pickerStyle(PickerStyle::segmented)
        .labelsHidden();
}

Node BugReportView::descriptionField() {
    const bool bug = reporter_->kind() == ReportKind::bug;
    // The placeholder shows only while nothing at all is typed (a space already hides it), and lets
    // clicks through to the editor under it.
    Node placeholder = When(reporter_->description().empty(), [bug] {
        return Text(bug ? "Describe the problem, and what you were doing when it happened."
                        : "Describe the feature and why it'd help you.")
            .font(12.5)
            .foreground(Color::tertiary)
            .padding(EdgeInsets{14, 12, 14, 12});
    });
    // The placeholder is the last overlay, so it lies above the editor's background and border. It
    // is laid over the editor rather than put into its text, so it never becomes part of the
    // description.
    Node editor =
        TextEditor(bind(reporter_->description))
            .font(12.5)
            .frame(Frame{.minHeight = 130})
            .padding(6)
            .background(RoundedRectangle(8, CornerStyle::continuous).fill(Color::primary.opacity(0.05)))
            .overlay(RoundedRectangle(8, CornerStyle::continuous).stroke(Color::primary.opacity(0.12), 1))
            .overlay(std::move(placeholder), Alignment::topLeading);
    return VStack(6,
                  {Text(bug ? "What happened?" : "What would you like to see?").font(12.5, Weight::semibold),
                   std::move(editor)},
                  HAlign::leading);
}

Node BugReportView::emailField() {
    // The warning only informs. Whether the report can be sent is decided by canSend, which the
    // footer asks.
    return VStack(
        6,
        {Text("Email (optional)").font(12.5, Weight::semibold),
         TextField("So we can reply — leave blank to stay anonymous", bind(reporter_->email)).font(12.5),
         When(!reporter_->isEmailValid(),
              [] {
                  return Wrapping("That doesn't look like an email address — fix it or leave the field "
                                  "blank to send anonymously.")
                      .font(11)
                      .foreground(Color::orange);
              })},
        HAlign::leading);
}

Node BugReportView::attachmentsSection() {
    const auto& attachments = reporter_->attachments();
    Node titleRow = HStack({Text("Attachments (optional)").font(12.5, Weight::semibold), Spacer(),
                            Button("Add Screenshots or Zip…", [this] { addAttachments(); }).font(11.5)});
    // Both start as empty nodes so that the stack below has the same order in either case: no
    // files give the screenshot tip and no total, one or more give the rows and their total.
    Node list = Empty();
    Node total = Empty();
    if (attachments.empty()) {
        list = Wrapping(desktopText(kScreenshotTip)).font(11).foreground(Color::secondary);
    } else {
        // The remove buttons hold the reporter weakly, so a row's handler does not keep it alive.
        std::weak_ptr<BugReporter> model = reporter_;
        // Rows are keyed by the attachment's id and not by its filename, since files from
        // different folders can share a name.
        list = VStack(
            6,
            ForEach(
                attachments, [](const PendingAttachment& a) { return a.id; },
                [model](const PendingAttachment& a) {
                    return HStack(8, {Image("paperclip").foreground(Color::secondary),
                                      Text(a.filename).font(12).lineLimit(1), Spacer(),
                                      Text(formatByteCount(a.size)).font(11).foreground(Color::secondary),
                                      Button(Image("xmark.circle.fill").foreground(Color::secondary),
                                             [model, a] {
                                                 // The handler has its own copy of the attachment, so
                                                 // it does not depend on the list it was built from,
                                                 // which removal changes.
                                                 if (auto reporter = model.lock())
                                                     reporter->removeAttachment(a);
                                             })
                                          .buttonStyle(ButtonStyle::plain)
                                          .help("Remove " + a.filename)})
                        .padding(10)
                        .background(
                            RoundedRectangle(8, CornerStyle::continuous).fill(Color::primary.opacity(0.04)));
                }),
            HAlign::center);
        // The 15MB is fixed text and is not read from the reporter.
        total = Text(formatByteCount(reporter_->totalAttachmentBytes()) + " of 15MB")
                    .font(10.5)
                    .foreground(Color::tertiary);
    }
    // This is a reference to the reporter's own optional. It is read only inside the builder,
    // which must run only when there is a value.
    const auto& error = reporter_->attachmentError();
    return VStack(
        8,
        {std::move(titleRow), std::move(list), std::move(total),
         When(error.has_value(), [&error] { return Wrapping(*error).font(11).foreground(Color::orange); })},
        HAlign::leading);
}

Node BugReportView::diagnosticsToggle() {
    // Read once per build, so the explanation under the switch changes with the next build after a
    // flip.
    const bool on = reporter_->includeDiagnostics();
    return VStack(8,
                  {Toggle("Include diagnostics", bind(reporter_->includeDiagnostics))
                       .toggleStyle(ToggleStyle::switchStyle)
                       .font(12.5, Weight::semibold),
                   Wrapping(desktopText(on ? kDiagnosticsOn : kDiagnosticsOff))
                       .font(11)
                       .foreground(Color::secondary)},
                  HAlign::leading)
        .padding(12)
        .background(RoundedRectangle(10, CornerStyle::continuous).fill(Color::primary.opacity(0.04)))
        .overlay(RoundedRectangle(10, CornerStyle::continuous).stroke(Color::primary.opacity(0.08), 1));
}

Node BugReportView::detailsDisclosure() {
    const auto& attachments = reporter_->attachments();
    // Built only while expanded: the preview is the document as a send would build it now, so it
    // follows every keystroke and the clock.
    std::vector<Node> content;
    // While the group is folded, content stays empty and previewJSON is not called, which spares
    // encoding the document at each rebuild.
    if (showDetails_) {
        // The JSON scrolls sideways so that long lines stay whole and can be selected as they are.
        // The notice stands beside it because the files themselves are uploaded only on Send.
        content.push_back(VStack(
            6,
            {ScrollView(Text(reporter_->previewJSON())
                            .font(10.5, Weight::regular, Design::monospaced)
                            .foreground(Color::secondary)
                            .textSelection()
                            .padding(EdgeInsets{6, 0, 6, 0}),
                        Axis::horizontal, true),
             When(!attachments.empty(),
                  [&attachments] {
                      return Wrapping(attachmentNotice(attachments)).font(10.5).foreground(Color::secondary);
                  }),
             Text("The report ID and time are set when you press Send.")
                 .font(10.5)
                 .foreground(Color::tertiary)},
            HAlign::leading));
    }
    // The binding writes to showDetails_, which is also what the test above reads: unfolding sets
    // it, and the next build fills the content.
    return DisclosureGroup("Show what will be sent", bindState(showDetails_), std::move(content))
        .font(12, Weight::medium);
}

Node BugReportView::outcomeBanner(const BugReporter::Outcome& outcome) {
    using Kind = BugReporter::Outcome::Kind;
    // The starting values are those of a sent report, and the branches replace them for a failed
    // or copied one. A new outcome kind without a branch of its own would be shown as sent. Only a
    // failure shows the text carried by the outcome.
    const char* symbol = "checkmark.circle.fill";
    Color color = Color::green;
    std::string text = "Thanks — your report was sent.";
    if (outcome.kind == Kind::failed) {
        symbol = "exclamationmark.triangle.fill";
        color = Color::orange;
        text = outcome.text;
    } else if (outcome.kind == Kind::copied) {
        symbol = "doc.on.clipboard.fill";
        color = Color::blue;
        text = "Report details copied. Paste them into an email to send by hand.";
    }
    return HStack(8, {Image(symbol).foreground(color), Wrapping(std::move(text)).font(11.5), Spacer()},
                  VAlign::top)
        .padding(10)
        .background(RoundedRectangle(8, CornerStyle::continuous).fill(color.opacity(0.10)));
}

Node BugReportView::footer() {
    const bool sending = reporter_->sending();
    // While sending, the label shows a spinner and the reporter's upload status, or "Sending…"
    // when there is none. Otherwise it is plain "Send Report".
    Node sendLabel =
        HStack(6, {When(sending, [] { return ProgressView().controlSize(ControlSize::small); }),
                   Text(sending ? reporter_->uploadStatus().value_or("Sending…") : "Send Report")});
    // The send runs on by itself: nothing waits for it, and closing the sheet does not stop it.
    return HStack(10, {Button("Copy details", [this] { reporter_->copyToClipboard(); })
                           .controlSize(ControlSize::regular),
                       Spacer(),
                       Button("Close",
                              [this] {
                                  // The view may have been given an empty function, and calling
                                  // one would throw.
                                  if (dismiss_) dismiss_();
                              })
                           .keyboardShortcut(KeyboardShortcut::cancelAction),
                       Button(std::move(sendLabel), [this] { reporter_->send(); })
                           .keyboardShortcut(KeyboardShortcut::defaultAction)
                           .disabled(!reporter_->canSend())})
        .padding(16);
}

Node BugReportView::body() {
    // This one flag locks the whole form, so the sections need no checks of their own for a
    // running send.
    const bool sending = reporter_->sending();
    const auto& outcome = reporter_->outcome();
    // The form refuses input while a send runs; the banner, Copy details and Close stay live.
    Node form = VStack(16,
                       {kindPicker(), descriptionField(), emailField(), attachmentsSection(),
                        diagnosticsToggle(), detailsDisclosure()},
                       HAlign::leading)
                    .disabled(sending);
    // The disabled form is wrapped in the scrolling part, not the other way round, so the lock is
    // put on the fields and not on the scroll view. The padding is inside too and scrolls along
    // with them.
    Node scrolling = VStack(16, {std::move(form)}, HAlign::leading).padding(20);
    // The outcome stands under the form, outside its scrolling: below a long form it would be out of
    // sight, and Send would seem to do nothing.
    Node banner = When(outcome.has_value(), [&outcome] {
        // outcomeBanner may read the outcome without a check because this builder is for the case
        // that there is one.
        return outcomeBanner(*outcome).padding(EdgeInsets{12, 20, 12, 20});
    });
    // The header, banner and footer are siblings of the scroll view, so they stay in place while
    // the form moves between them. The frame is fixed, so a banner that appears takes its height
    // from within it.
    return VStack(0,
                  {header(), Divider(), ScrollView(std::move(scrolling), Axis::vertical, true),
                   std::move(banner), Divider(), footer()},
                  HAlign::leading)
        .frame(width, height);
}

// Opening and closing both go through state.showBugReport: setting it presents the sheet, and
// Close clears it.
Node BugReportSheet(AppState& state) {
    return BugReportSheet(bind(state.showBugReport));
}

// The closures take the binding by value, so they do not depend on this call's argument. The view
// is given only a function that sets the flag to false, and so needs to know nothing of AppState
// or of how it is presented.
Node BugReportSheet(Binding<bool> isPresented) {
    return Sheet(isPresented, [isPresented] {
        return Embed<BugReportView>("bugReport",
                                    std::function<void()>([isPresented] { isPresented.set(false); }));
    });
}

} // namespace qc
