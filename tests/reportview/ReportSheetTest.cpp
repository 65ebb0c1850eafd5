/*
 * Drives the report form through its visible controls and checks what it shows, when Send is
 * available and how a send ends. Each test types, picks or taps through the Inspector, lets
 * settle() run the background jobs and the run loop dry, then reads the node tree again. Network
 * replies come from the simulated HTTP side, either one at a time through answer() or from a
 * server function, so a test decides how long the form stays in its sending state. The dismiss
 * callback only counts calls, which leaves the view on the host after Close.
 */
#include "ReportSheetFixture.h"

#include "kit/Dump.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

// The tip shows only while nothing is attached; the first file replaces it with the list, and
// removing the last file brings it back.
const std::string kTip =
    "Press ⌘⇧4 while the problem is on screen, then attach the file from your desktop. A shot "
    "taken with Privacy Mode on shows the masks, which is exactly what a blurring bug needs.";
const std::string kOverBudget =
    "That would put attachments over 15MB total — leave one out, or attach a smaller file.";
const std::string kBadEmail =
    "That doesn't look like an email address — fix it or leave the field blank to send anonymously.";

// The whole list is compared, so a missing, extra or moved row fails here. A wording change in the
// form has to be made in this list too.
TEST_F(ReportSheetTest, AnEmptyBugReportShowsEveryRowInOrder) {
    EXPECT_EQ(
        in().texts(),
        (std::vector<std::string>{
            "Report a Bug",
            "Tell us what went wrong — it goes straight to the makers of Quietcurtain.",
            "Bug",
            "Feature Request",
            "What happened?",
            "Describe the problem, and what you were doing when it happened.",
            "Email (optional)",
            "Attachments (optional)",
            "Add Screenshots or Zip…",
            kTip,
            "Include diagnostics",
            "Adds your Mac model, CPU/RAM, locale, time zone and thermal state so the bug is easier to "
            "reproduce. No name, account, files or device identifier — but your time zone does show the "
            "rough region you are in. Turn this off to leave the profile out.",
            "Show what will be sent",
            "Copy details",
            "Close",
            "Send Report",
        }));
    const Frame* frame = host.tree().modifier<Frame>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 480);
    EXPECT_EQ(frame->height, 680);
    EXPECT_NE(in().find(Query::kind(NodeKind::textField)), nullptr);
    // The text field's prompt is read from the node itself, as it isn't among the rows that
    // texts() returned above.
    EXPECT_EQ(in().find(Query::kind(NodeKind::textField))->text,
              "So we can reply — leave blank to stay anonymous");
    EXPECT_EQ(in().isOn(Query::label("Include diagnostics")), true);
    EXPECT_EQ(in().isOn(Query::label("Show what will be sent")), false);
    EXPECT_TRUE(sendDisabled());

    struct Look {
        std::string text;
        Font font;
        // No value means the text must carry no colour of its own, which is a different
        // expectation from any named colour.
        std::optional<Color> color;
    };
    const std::vector<Look> looks{
        {"Report a Bug", {15, Weight::bold}, std::nullopt},
        {"Tell us what went wrong — it goes straight to the makers of Quietcurtain.",
         {11.5},
         Color::secondary},
        {"What happened?", {12.5, Weight::semibold}, std::nullopt},
        {"Describe the problem, and what you were doing when it happened.", {12.5}, Color::tertiary},
        {kTip, {11}, Color::secondary},
        {"Show what will be sent", {12, Weight::medium}, std::nullopt},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.text);
        const Node* node = in().find(Query::text(look.text));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(in().font(*node), look.font);
        EXPECT_EQ(in().foreground(*node), look.color);
    }
    const Node* symbol = in().find(Query::symbol("ladybug.fill"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(in().foreground(*symbol), Color::red);
}

TEST_F(ReportSheetTest, AFeatureRequestChangesHeaderLabelAndPlaceholderAndKeepsTheText) {
    // Typed before the switch, so the later check can show that changing the kind keeps the
    // message.
    describe("Dark mode");
    ASSERT_TRUE(in().select(Query::kind(NodeKind::picker), "feature"));
    settle();
    EXPECT_EQ(view.reporter().kind(), ReportKind::feature);
    const Node* symbol = in().find(Query::symbol("lightbulb.fill"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(in().foreground(*symbol), Color::orange);
    EXPECT_TRUE(shows("Request a Feature"));
    EXPECT_TRUE(shows("Tell us what's missing — it goes straight to the makers of Quietcurtain."));
    EXPECT_TRUE(shows("What would you like to see?"));
    EXPECT_FALSE(shows("Report a Bug"));
    EXPECT_EQ(view.reporter().description(), "Dark mode");

    // The placeholder is hidden while there is text, so the message is emptied to bring up the
    // feature wording.
    describe("");
    EXPECT_TRUE(shows("Describe the feature and why it'd help you."));
}

TEST_F(ReportSheetTest, SendIsEnabledOnlyForAMessageAndAnEmptyOrPlausibleEmail) {
    struct Case {
        const char* name;
        std::string description;
        std::string email;
        bool placeholder;
        bool emailHint;
        bool sendable;
    };
    const std::vector<Case> cases{
        {"nothing typed", "", "", true, false, false},
        {"a single space hides the placeholder but is no message", " ", "", false, false, false},
        {"a message", "It froze", "", false, false, true},
        {"a message and one letter of e-mail", "It froze", "a", false, true, false},
        {"a message and an address", "It froze", " me@example.com ", false, false, true},
        {"an address alone", "", "me@example.com", true, false, false},
    };
    // The cases share one form, so each one sets both fields and can't inherit text from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        describe(c.description);
        ASSERT_TRUE(in().type(Query::kind(NodeKind::textField), c.email));
        settle();
        EXPECT_EQ(shows("Describe the problem, and what you were doing when it happened."), c.placeholder);
        EXPECT_EQ(shows(kBadEmail), c.emailHint);
        if (c.emailHint) {
            EXPECT_EQ(in().foreground(*in().find(Query::text(kBadEmail))), Color::orange);
        }
        EXPECT_EQ(sendDisabled(), !c.sendable);
        EXPECT_EQ(in().press(KeyboardShortcut::defaultAction), c.sendable) << "Return sends when Send can";
        if (c.sendable) {
            // Pressing Return really started a send, which locks the form until it ends. It is
            // made to fail because a success would keep Send disabled until the message is edited,
            // and later cases type the same "It froze" again.
            sim.http.answer(HttpError::of(HttpErrorKind::cannotConnect));
            settle();
        }
    }
}

TEST_F(ReportSheetTest, WhileSendingTheFormIsLockedAndTheButtonSpins) {
    describe("It froze");
    ASSERT_TRUE(in().tap(Query::text("Send Report")));
    settle();
    // The reply is held back from here until the answer further down, and everything between is
    // checked in the sending state.
    ASSERT_EQ(sim.http.waitingCount(), 1u); // the report, waiting for its answer

    const Node* spinner = in().find(Query::kind(NodeKind::progress));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->props.controlSize, ControlSize::small);
    const Node* label = in().find(Query::text("Sending…"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(in().parent(*spinner), in().parent(*label)); // side by side on the button
    EXPECT_TRUE(in().isDisabled(*label));
    EXPECT_FALSE(shows("Send Report"));

    // The form refuses input; Copy details and Close do not.
    EXPECT_FALSE(in().type(Query::kind(NodeKind::textEditor), "more"));
    EXPECT_FALSE(in().select(Query::kind(NodeKind::picker), "feature"));
    EXPECT_FALSE(in().toggle(Query::label("Include diagnostics")));
    EXPECT_FALSE(in().tap(Query::text("Add Screenshots or Zip…")));
    ASSERT_TRUE(in().tap(Query::text("Copy details")));
    settle();
    EXPECT_TRUE(shows("Report details copied. Paste them into an email to send by hand."));
    // The clipboard gets exactly the text of the preview, even though the details section was not
    // opened.
    EXPECT_EQ(sim.pasteboard.text(), view.reporter().previewJSON());

    // The send's own outcome replaces the copied banner when it ends.
    sim.http.answer(HttpReply{200, {}, "{}"});
    settle();
    EXPECT_FALSE(shows("Report details copied. Paste them into an email to send by hand."));
    EXPECT_TRUE(shows("Thanks — your report was sent."));
    EXPECT_EQ(in().find(Query::kind(NodeKind::progress)), nullptr);
    // Typing is accepted again, which shows that the lock ended with the send.
    EXPECT_TRUE(in().type(Query::kind(NodeKind::textEditor), "It froze twice"));
    ASSERT_TRUE(in().tap(Query::text("Close")));
    // The callback runs within the tap itself, so no settle() is needed before counting.
    EXPECT_EQ(dismissals, 1);
}

// Holding the background queue freezes the send at its first file read. Without it the read could
// finish before the button's upload label is looked at.
TEST_F(ReportSheetTest, TheButtonShowsEachUploadThenSending) {
    sim.background.setHolding(true);
    describe("See the pictures");
    attach({file("one.png", 10), file("two.png", 20)});
    // Answers every request as it arrives, so the test never calls answer(). Requests for an
    // upload token get a storage address; whatever else is sent, the report included, gets a plain
    // 200.
    sim.http.server = [](const HttpRequest& r) -> HttpResult {
        if (r.url.find("/api/upload-token") != std::string::npos)
            return HttpReply{200, {}, R"({"presignedUrl":"https://storage.example/put","pathname":"p"})"};
        return HttpReply{200, {}, "{}"};
    };
    ASSERT_TRUE(in().tap(Query::text("Send Report")));
    // Only the run loop is drained here. Calling settle() would also run the held read and carry
    // the send through to its end.
    sim.runLoop.runUntilIdle(); // the first file is being read
    EXPECT_TRUE(shows("Uploading one.png (1/2)…"));
    EXPECT_NE(in().find(Query::kind(NodeKind::progress)), nullptr);
    // Now the held jobs run, and settle() keeps alternating between both queues, since each
    // finished step can queue work on the other.
    settle();
    EXPECT_TRUE(shows("Thanks — your report was sent."));
}

TEST_F(ReportSheetTest, TheBannerShowsHowTheSendEnded) {
    struct Case {
        const char* name;
        HttpResult answer;
        std::string symbol;
        Color color;
        std::string text;
    };
    // The accepted case comes first and leaves Send disabled, so the next round also proves that a
    // new message enables it again.
    const std::vector<Case> cases{
        {"accepted", HttpReply{201, {}, ""}, "checkmark.circle.fill", Color::green,
         "Thanks — your report was sent."},
        {"refused", HttpReply{404, {}, ""}, "exclamationmark.triangle.fill", Color::orange,
         "The server returned 404. You can Copy details and send them by hand for now."},
        {"unreachable", HttpError::of(HttpErrorKind::timedOut), "exclamationmark.triangle.fill",
         Color::orange,
         "Couldn't reach the reporting server. You can Copy details and send them by hand for now."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        describe("Report number " + std::to_string(++n)); // a new message also clears a sent outcome
        EXPECT_FALSE(sendDisabled());
        ASSERT_TRUE(in().tap(Query::text("Send Report")));
        settle();
        ASSERT_TRUE(sim.http.answer(c.answer));
        settle();
        const Node* text = in().find(Query::text(c.text));
        // On failure the whole tree is printed, since a wrong banner text would otherwise only
        // show up as a null pointer.
        ASSERT_NE(text, nullptr) << dump(host.tree());
        EXPECT_EQ(in().font(*text).size, 11.5);
        // The icon is reached through the text's parent: the banner is a row whose first child is
        // the symbol, and the tinted background belongs to the row.
        const Node* row = in().parent(*text);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, NodeKind::hstack);
        EXPECT_EQ(row->children.front().props.symbol, c.symbol);
        EXPECT_EQ(row->children.front().props.foreground, c.color);
        const auto* fill = row->modifier<BackgroundLayer>();
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->content->props.fill, Paint{c.color.opacity(0.10)});
        // After a failure the same form can go again; after a success only a new message can.
        EXPECT_EQ(sendDisabled(), c.color == Color::green);
        // Always in sight: under the form, not at the end of what scrolls.
        const Node* scroll = in().find(Query::kind(NodeKind::scroll));
        ASSERT_NE(scroll, nullptr);
        // This Inspector starts at the scroll node and searches only below it, so finding nothing
        // proves that the banner sits outside the scrolling part.
        EXPECT_EQ(Inspector(*scroll).find(Query::text(c.text)), nullptr);
    }
    // A sent banner stays through edits of anything but the message, and so does the lock on Send.
    ASSERT_TRUE(in().type(Query::kind(NodeKind::textField), "me@example.com"));
    settle();
    EXPECT_TRUE(
        shows("Couldn't reach the reporting server. You can Copy details and send them by hand for now."));
}

TEST_F(ReportSheetTest, AfterASuccessOnlyEditingTheMessageClearsTheBannerAndUnlocksSend) {
    describe("It froze");
    ASSERT_TRUE(in().tap(Query::text("Send Report")));
    settle();
    sim.http.answer(HttpReply{200, {}, ""});
    settle();
    // Neither the address nor the kind counts as a new message, so both are changed before
    // checking that the banner and the disabled button are still there.
    ASSERT_TRUE(in().type(Query::kind(NodeKind::textField), "me@example.com"));
    ASSERT_TRUE(in().select(Query::kind(NodeKind::picker), "feature"));
    settle();
    EXPECT_TRUE(shows("Thanks — your report was sent."));
    EXPECT_TRUE(sendDisabled());
    describe("It froze again");
    EXPECT_FALSE(shows("Thanks — your report was sent."));
    EXPECT_FALSE(sendDisabled());
}

TEST_F(ReportSheetTest, AttachmentsComeFromTheOpenPanelAndListedWithTheirSizes) {
    // Sizes are decimal and rounded: 2,400 bytes read as 2 KB, and 1,250,000 as 1.3 MB, where
    // rounding halves to even would give 1.2. Together they make 1,252,400, which also reads as
    // 1.3 MB, so the total looks the same after the small file is removed.
    attach({file("shot.png", 2'400), file("logs.zip", 1'250'000)});
    ASSERT_EQ(sim.openPanel.requests.size(), 1u);
    const FileChoice& asked = sim.openPanel.requests.front();
    EXPECT_TRUE(asked.allowsMultipleSelection);
    EXPECT_FALSE(asked.canChooseDirectories);
    EXPECT_TRUE(asked.canChooseFiles);
    EXPECT_EQ(asked.message, "Attach screenshots or a zip — up to 15MB total.");
    std::vector<std::string> kinds;
    for (const FileType& type : asked.allowedTypes)
        kinds.push_back(type.name);
    // The order of the types is compared as well as the names.
    EXPECT_EQ(kinds, (std::vector<std::string>{"PNG", "JPEG", "GIF", "WebP", "ZIP"}));

    EXPECT_FALSE(shows(kTip));
    for (const char* text : {"shot.png", "2 KB", "logs.zip", "1.3 MB", "1.3 MB of 15MB"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shows(text));
    }
    EXPECT_EQ(in().foreground(*in().find(Query::text("1.3 MB of 15MB"))), Color::tertiary);
    EXPECT_EQ(in().find(Query::text("shot.png"))->props.lineLimit, 1);
    // The remove buttons are found by their help text, which carries the file name and so tells
    // the rows apart.
    EXPECT_EQ(in().help(Query::help("Remove shot.png")), "Remove shot.png");

    ASSERT_TRUE(in().tap(Query::help("Remove shot.png")));
    settle();
    EXPECT_FALSE(shows("shot.png"));
    EXPECT_TRUE(shows("1.3 MB of 15MB"));
    ASSERT_TRUE(in().tap(Query::help("Remove logs.zip")));
    settle();
    EXPECT_TRUE(shows(kTip));
    // With nothing attached the total line has to vanish, not fall to zero.
    EXPECT_FALSE(shows("Zero KB of 15MB"));
}

TEST_F(ReportSheetTest, APickOverTheBudgetIsRefusedWithAMessageThatRemovingClears) {
    // The first pick fits, but adding 1,000,000 bytes makes 16,000,000, which is over 15 MB even
    // if that is counted as 15 × 1,024 × 1,024 = 15,728,640. The refused file is not added and the
    // earlier one stays.
    attach({file("big.zip", 15'000'000)});
    attach({file("more.png", 1'000'000)});
    EXPECT_TRUE(shows(kOverBudget));
    EXPECT_EQ(in().foreground(*in().find(Query::text(kOverBudget))), Color::orange);
    EXPECT_FALSE(shows("more.png"));

    // Cancelling the panel changes nothing, the message included.
    sim.openPanel.answers.emplace_back(std::nullopt);
    ASSERT_TRUE(in().tap(Query::text("Add Screenshots or Zip…")));
    settle();
    EXPECT_TRUE(shows(kOverBudget));
    EXPECT_EQ(view.reporter().attachments().size(), 1u);

    // Removing a file is what clears the message.
    ASSERT_TRUE(in().tap(Query::help("Remove big.zip")));
    settle();
    EXPECT_FALSE(shows(kOverBudget));
}

TEST_F(ReportSheetTest, TheDetailsShowThePreviewAndNameTheAttachments) {
    describe("Crash at /tmp");
    // The preview must be absent until its switch is turned on.
    EXPECT_FALSE(shows(view.reporter().previewJSON()));
    ASSERT_TRUE(in().toggle(Query::label("Show what will be sent")));
    settle();
    // Found by a fragment, then compared in full below. The fragment also pins the format: a space
    // after the colon and slashes left unescaped.
    const Node* preview = in().find(Query::textContaining("\"description\": \"Crash at /tmp\""));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text, view.reporter().previewJSON());
    EXPECT_EQ(in().font(*preview), (Font{10.5, Weight::regular, Design::monospaced}));
    EXPECT_TRUE(preview->props.textSelectable);
    const Node* scroll = in().parent(*preview);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->kind, NodeKind::scroll);
    EXPECT_EQ(scroll->props.scrollAxis, Axis::horizontal); // long lines scroll sideways
    EXPECT_TRUE(shows("The report ID and time are set when you press Send."));
    // The sentence about attachments is left out entirely while there are none.
    EXPECT_EQ(in().find(Query::textContaining("Plus ")), nullptr);

    // The preview follows every change.
    ASSERT_TRUE(in().toggle(Query::label("Include diagnostics")));
    settle();
    // Turning diagnostics off changes the consent level in the preview, and the explanation under
    // the switch changes with it.
    EXPECT_NE(in().find(Query::textContaining("\"consentLevel\": \"basic\"")), nullptr);
    EXPECT_TRUE(
        shows("Only your message, the app and macOS versions, and — if you added them — your email and "
              "attachments will be sent. Turn this on to add a hardware profile that helps us reproduce "
              "the bug faster."));

    // 1,500 bytes round up to 2 KB, and 2,000,000 read as 2 MB with no ".0". The wording switches
    // from "attachment" to "attachments" at the second file.
    attach({file("a.png", 1'500)});
    EXPECT_TRUE(
        shows("Plus 1 attachment, uploaded when you press Send: a.png (2 KB). Screenshots and archives "
              "can show more than you meant to — check them first."));
    attach({file("b.zip", 2'000'000)});
    EXPECT_TRUE(
        shows("Plus 2 attachments, uploaded when you press Send: a.png (2 KB), b.zip (2 MB). Screenshots "
              "and archives can show more than you meant to — check them first."));
    // The files are named only in the sentence beside the preview; the previewed JSON has no
    // attachments entry, even with two files picked.
    EXPECT_EQ(in().find(Query::textContaining("\"attachments\"")), nullptr);
}

// No reply is ever given, so the send is still running when both ways of closing are tried. Each
// must reach the callback, which makes the count 2.
TEST_F(ReportSheetTest, CloseAndEscapeDismissAtAnyTime) {
    describe("It froze");
    ASSERT_TRUE(in().tap(Query::text("Send Report")));
    settle();
    EXPECT_FALSE(in().isDisabled(Query::text("Close")));
    ASSERT_TRUE(in().tap(Query::text("Close")));
    ASSERT_TRUE(in().press(KeyboardShortcut::cancelAction));
    EXPECT_EQ(dismissals, 2);
}

} // namespace
} // namespace qc::test
