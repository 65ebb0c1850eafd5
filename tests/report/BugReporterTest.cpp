/*
 * Tests the rules of the report form: which input allows sending, which files are accepted, when
 * an outcome is cleared and when the report id changes. Each test gets a fresh reporter on
 * simulated ports from ReportFixture, sets its fields and reads back canSend, outcome or the
 * attachment list. Only the test of a sent outcome runs a whole send; it needs serveEverything
 * before send and settle after it, since the work is done by simulated background jobs and a
 * simulated run loop.
 */
#include "ReportFixture.h"

#include <sys/stat.h>

namespace qc {
namespace {

using Outcome = BugReporter::Outcome;

class BugReporterForm : public ReportFixture {};

TEST_F(BugReporterForm, EmailCheck) {
    struct Case {
        std::string email;
        bool valid;
    };
    const std::vector<Case> cases{
        {"", true},         {"   ", true},     {"a@b.c", true},    {"a@x.y.z", true},  {"  a@b.c \n", true},
        {"a@b", false},     {"a@.c", false},   {"a@b.", false},    {"a@b c.d", false}, {"@b.c", false},
        {"a b@c.d", false}, {"a@@b.c", false}, {"a@b@c.d", false}, {"@a@b.c", false},  {"abc", false},
    };
    reporter->description = "Something broke";
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.email + "\"");
        reporter->email = c.email;
        EXPECT_EQ(reporter->isEmailValid(), c.valid);
        EXPECT_EQ(reporter->canSend(), c.valid);
    }
}

TEST_F(BugReporterForm, ABlankDescriptionCannotBeSent) {
    // E2 80 A8 is U+2028, the line separator: trimming has to know Unicode white space, not just
    // the ASCII kind.
    reporter->description = " \n\t \xE2\x80\xA8";
    EXPECT_FALSE(reporter->canSend());
    reporter->description = " x ";
    EXPECT_TRUE(reporter->canSend());
}

TEST_F(BugReporterForm, AttachmentsStayWithinTheBudget) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> listed;
        std::vector<std::int64_t> picked;
        std::vector<std::int64_t> expectListed;
        bool expectError;
    };
    const std::int64_t budget = 15'728'640;
    // The budget is 15 MiB, 15 × 1,048,576 bytes, and may be filled exactly: 10,000,000 +
    // 5,728,640 fits, one byte more does not. Files are judged one by one in pick order, so after
    // 10,000,000 the 8,000,000 is refused and the 5,000,000 still fits. The error shows only when
    // no file of the pick was accepted.
    const std::vector<Case> cases{
        {"exactly the budget", {}, {budget}, {budget}, false},
        {"one byte over", {}, {budget + 1}, {}, true},
        {"fills what is left", {10'000'000}, {5'728'640}, {10'000'000, 5'728'640}, false},
        {"one byte more than is left", {10'000'000}, {5'728'641}, {10'000'000}, true},
        {"a refused middle file, the rest accepted",
         {},
         {10'000'000, 8'000'000, 5'000'000},
         {10'000'000, 5'000'000},
         false},
        {"every file refused", {budget}, {1, 2}, {budget}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reporter = makeReporter();
        // The counter runs on across both lists, so no picked file overwrites one that is already
        // listed.
        int n = 0;
        std::vector<std::filesystem::path> listed, picked;
        for (auto size : c.listed)
            listed.push_back(file("f" + std::to_string(n++) + ".png", size));
        for (auto size : c.picked)
            picked.push_back(file("f" + std::to_string(n++) + ".png", size));
        reporter->addAttachments(listed);
        reporter->addAttachments(picked);
        std::vector<std::int64_t> sizes;
        for (const auto& a : reporter->attachments())
            sizes.push_back(a.size);
        EXPECT_EQ(sizes, c.expectListed);
        EXPECT_EQ(reporter->attachmentError().has_value(), c.expectError);
        if (c.expectError) {
            EXPECT_EQ(*reporter->attachmentError(), BugReporter::overBudgetMessage);
        }
    }
}

TEST_F(BugReporterForm, EachPickIsItsOwnEntryWithNameSizeAndType) {
    auto png = file("Shot.PNG", 5);
    reporter->addAttachments({png, png, file("notes.zip", 2), file("log.txt", 1), dir / "gone.jpg"});
    const auto& list = reporter->attachments();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_NE(list[0].id, list[1].id);
    EXPECT_EQ(list[0].filename, "Shot.PNG");
    EXPECT_EQ(list[0].fileURL, png);
    EXPECT_EQ(list[0].contentType, "image/png");
    EXPECT_EQ(list[2].contentType, "application/zip");
    EXPECT_EQ(list[3].contentType, "application/octet-stream");
    EXPECT_EQ(list[4].size, 0); // a size that cannot be read counts as 0
    EXPECT_EQ(list[4].contentType, "image/jpeg");
    // 5 + 5 + 2 + 1 + 0: the file picked twice counts twice, the missing one adds nothing.
    EXPECT_EQ(reporter->totalAttachmentBytes(), 13);
}

// A named pipe or a folder is no attachment: reading it at send time would wait for ever.
TEST_F(BugReporterForm, OnlyRegularFilesAreAttached) {
    const auto fifo = dir / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.zip");
    reporter->addAttachments({fifo, dir / "folder.zip"});
    EXPECT_TRUE(reporter->attachments().empty());
    EXPECT_EQ(reporter->attachmentError(), BugReporter::notAFileMessage);

    reporter->addAttachments({fifo, file("a.png", 3)});
    ASSERT_EQ(reporter->attachments().size(), 1u);
    EXPECT_EQ(reporter->attachments()[0].filename, "a.png");
    EXPECT_EQ(reporter->attachmentError(), std::nullopt) << "one file of the pick was accepted";
}

TEST_F(BugReporterForm, RemovingAnAttachmentClearsTheBudgetMessage) {
    reporter->addAttachments({file("a.png", 10'000'000), file("b.png", 2)});
    reporter->addAttachments({file("big.png", 10'000'000)});
    ASSERT_TRUE(reporter->attachmentError());
    auto b = reporter->attachments()[1];
    // Taking away 2 bytes makes no room for the refused 10,000,000, yet the message goes: the
    // removal itself clears it, not the room gained.
    reporter->removeAttachment(b);
    EXPECT_FALSE(reporter->attachmentError());
    ASSERT_EQ(reporter->attachments().size(), 1u);
    EXPECT_EQ(reporter->attachments()[0].filename, "a.png");
}

TEST_F(BugReporterForm, OnlyEditingTheDescriptionClearsASentOutcome) {
    serveEverything();
    reporter->description = "x";
    reporter->send();
    settle();
    ASSERT_EQ(reporter->outcome(), Outcome::sent());
    reporter->email = "a@b.c";
    reporter->kind = ReportKind::feature;
    reporter->includeDiagnostics = false;
    EXPECT_EQ(reporter->outcome(), Outcome::sent());
    // A sent form cannot be sent again until its description changes, even though the other fields
    // were edited.
    EXPECT_FALSE(reporter->canSend());
    reporter->description = "xy";
    EXPECT_FALSE(reporter->outcome());
    EXPECT_TRUE(reporter->canSend());
}

TEST_F(BugReporterForm, FailedAndCopiedOutcomesSurviveEdits) {
    reporter->outcome = Outcome::failed("boom");
    reporter->description = "x";
    EXPECT_EQ(reporter->outcome(), Outcome::failed("boom"));
    EXPECT_TRUE(reporter->canSend());
    reporter->outcome = Outcome::copied();
    reporter->description = "y";
    EXPECT_EQ(reporter->outcome(), Outcome::copied());
}

TEST_F(BugReporterForm, FingerprintJoinsTheContentWithUnitSeparators) {
    ReportSnapshot s{ReportKind::feature, "x", "", true, {}};
    // The parts are kind, description, email and then d or b for diagnostics on or off; an empty
    // email leaves two separators side by side. The literal is split before the d because a hex
    // escape takes in every hex digit that follows, so the d would become part of the escape.
    EXPECT_EQ(s.fingerprint(), std::string("feature\x1Fx\x1F\x1F") + "d");
    s.kind = ReportKind::bug;
    s.includeDiagnostics = false;
    s.attachments = {{"id", "/tmp/a.png", "a.png", 12, "image/png"}};
    // An attachment adds only its path and size. The same file picked again under a new id leaves
    // the content unchanged, while a changed size makes it new.
    EXPECT_EQ(s.fingerprint(), std::string("bug\x1Fx\x1F\x1F") + "b\x1F/tmp/a.png|12");
}

TEST_F(BugReporterForm, ReportIdIsKeptForUnchangedContentOnly) {
    const auto initial = reporter->reportId();
    ASSERT_EQ(initial.size(), 36u);
    for (std::size_t i : {8u, 13u, 18u, 23u})
        EXPECT_EQ(initial[i], '-');
    EXPECT_EQ(initial.find_first_not_of("0123456789ABCDEF-"), std::string::npos);

    reporter->description = "x";
    // An id lasts as long as the content does: equal snapshots get the same id back, a changed one
    // gets a new id. The snapshot trims the description, which is why the added line break below
    // makes no difference.
    auto first = reporter->assignReportId(reporter->snapshot());
    EXPECT_NE(first, initial); // the first send always issues its own
    EXPECT_EQ(reporter->assignReportId(reporter->snapshot()), first);
    reporter->description = "x \n"; // the same content once trimmed
    EXPECT_EQ(reporter->assignReportId(reporter->snapshot()), first);
    reporter->description = "xy";
    auto second = reporter->assignReportId(reporter->snapshot());
    EXPECT_NE(second, first);
    EXPECT_EQ(reporter->reportId(), second);
}

TEST_F(BugReporterForm, PreviewIsTheReportWithoutAttachmentReferences) {
    reporter->description = " Crash at /tmp ";
    reporter->addAttachments({file("a.png", 4)});
    auto preview = nlohmann::json::parse(reporter->previewJSON());
    EXPECT_EQ(preview["description"], "Crash at /tmp");
    EXPECT_EQ(preview["reportId"], reporter->reportId());
    EXPECT_EQ(preview["createdAt"], iso8601(runLoop.now()));
    EXPECT_FALSE(preview.contains("attachments"));
    EXPECT_NE(reporter->previewJSON().find("Crash at /tmp"), std::string::npos); // slash unescaped
}

TEST_F(BugReporterForm, CopyReportsSuccessOnlyWhenThePasteboardTookIt) {
    reporter->description = "x";
    reporter->outcome = Outcome::failed("earlier failure");
    reporter->copyToClipboard();
    EXPECT_EQ(reporter->outcome(), Outcome::copied());
    // The text can be built a second time for the comparison because neither the simulated clock
    // nor the report id has moved in between.
    EXPECT_EQ(pasteboard.text(), reporter->previewJSON());

    pasteboard.failWrites = true;
    reporter->description = "changed";
    reporter->copyToClipboard();
    EXPECT_EQ(reporter->outcome(), Outcome::failed(BugReporter::copyFailedMessage));
    // Still 1, from the first copy: the failed write did not count as a change.
    EXPECT_EQ(pasteboard.changeCount(), 1);
}

} // namespace
} // namespace qc
