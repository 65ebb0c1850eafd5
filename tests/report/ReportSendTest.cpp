/*
 * Follows a report from send to its outcome through the HTTP requests made on the way. For each
 * attachment in turn the reporter asks for an upload token and puts the file's bytes to the
 * address it gets back; the report is posted last and names the uploaded files, and a failed step
 * ends the send. Tests choose the replies through http.server, call send, then settle to run all
 * queued work, and read http.requests and outcome. With no server set, a request stays open until
 * http.answer. The last two tests cover which addresses may be used.
 */
#include "ReportFixture.h"

#include "report/BugReportConfig.h"
#include "report/ReportAddress.h"

#include <sys/stat.h>

namespace qc {
namespace {

using Outcome = BugReporter::Outcome;
using namespace std::chrono_literals;

class ReportSend : public ReportFixture {
protected:
    // Every value uploadStatus takes, in order.
    std::vector<std::optional<std::string>> statuses;
    // The watch is on the reporter that the base class made; a test that calls makeReporter again
    // gets no entries for the new one. statuses is declared first because the callback writes to
    // it.
    Connection statusWatch = reporter->uploadStatus.changed.connect(
        [this](const std::optional<std::string>& s) { statuses.push_back(s); });
};

TEST_F(ReportSend, WithoutAttachmentsOnlyTheReportIsPosted) {
    serveEverything();
    reporter->description = "It broke";
    reporter->send();
    // sending is true as soon as send returns, before settle has run any job, so a second click
    // finds canSend false.
    EXPECT_TRUE(reporter->sending());
    EXPECT_FALSE(reporter->canSend());
    settle();

    ASSERT_EQ(http.requests.size(), 1u);
    const auto& post = http.requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.url, BugReportConfig::builtInEndpoint());
    EXPECT_EQ(post.headers, (std::vector<HttpHeader>{{"Content-Type", "application/json"}}));
    EXPECT_EQ(post.totalTimeout, 15s);
    auto body = nlohmann::json::parse(post.body);
    EXPECT_EQ(body["description"], "It broke");
    EXPECT_FALSE(body.contains("attachments"));
    EXPECT_EQ(post.body.find('\n'), std::string::npos); // compact

    EXPECT_EQ(reporter->outcome(), Outcome::sent());
    EXPECT_FALSE(reporter->sending());
    // Anything recorded must be empty: without files no progress text appears, not even the
    // "Sending…" that follows uploads.
    for (const auto& s : statuses)
        EXPECT_FALSE(s) << *s;
}

TEST_F(ReportSend, EachFileIsUploadedInTurnThenTheReportNamesThemAll) {
    serveEverything();
    reporter->description = "Masks drift";
    reporter->addAttachments({file("a.png", 3, "AAA"), file("b.jpg", 2, "BB"), file("c.zip", 4, "CCCC")});
    reporter->send();
    settle();

    // Two requests for each of three files plus the report make 2 × 3 + 1 = 7. File i has its
    // token request at 2i and its upload at 2i + 1, which puts the report at 6.
    ASSERT_EQ(http.requests.size(), 7u);
    const std::vector<std::pair<std::string, std::string>> files{
        {"a.png", "image/png"}, {"b.jpg", "image/jpeg"}, {"c.zip", "application/zip"}};
    const std::vector<std::string> bytes{"AAA", "BB", "CCCC"};
    std::string reportId;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i].first);
        const auto& token = http.requests[2 * i];
        EXPECT_EQ(token.url, BugReportConfig::builtInUploadEndpoint());
        EXPECT_EQ(token.method, "POST");
        EXPECT_EQ(token.totalTimeout, 15s);
        auto ask = nlohmann::json::parse(token.body);
        EXPECT_EQ(ask["filename"], files[i].first);
        EXPECT_EQ(ask["contentType"], files[i].second);
        EXPECT_EQ(ask["size"], bytes[i].size());
        // Overwritten in each round, so the check after the loop compares the report with the last
        // file's token request.
        reportId = ask["reportId"];
        const auto& put = http.requests[2 * i + 1];
        EXPECT_EQ(put.method, "PUT");
        EXPECT_EQ(put.url, presignedUrl(static_cast<int>(i) + 1));
        EXPECT_EQ(put.headers, (std::vector<HttpHeader>{{"Content-Type", files[i].second}}));
        EXPECT_EQ(put.body, bytes[i]);
        EXPECT_EQ(put.totalTimeout, 60s);
    }
    auto report = nlohmann::json::parse(http.requests[6].body);
    EXPECT_EQ(report["reportId"], reportId);
    EXPECT_EQ(report["attachments"],
              nlohmann::json::parse(R"([{"filename":"a.png","pathname":"reports/1/a.png","size":3},
                                        {"filename":"b.jpg","pathname":"reports/2/b.jpg","size":2},
                                        {"filename":"c.zip","pathname":"reports/3/c.zip","size":4}])"));
    // The texts must come in exactly this order, and the closing nullopt shows that the status is
    // cleared when the send ends.
    EXPECT_EQ(statuses,
              (std::vector<std::optional<std::string>>{"Uploading a.png (1/3)…", "Uploading b.jpg (2/3)…",
                                                       "Uploading c.zip (3/3)…", "Sending…", std::nullopt}));
    EXPECT_EQ(reporter->outcome(), Outcome::sent());
    EXPECT_EQ(reporter->attachments().size(), 3u); // the form is left as it was
}

TEST_F(ReportSend, OneFileHasNoCounter) {
    serveEverything();
    reporter->description = "x";
    reporter->addAttachments({file("only.png", 1)});
    reporter->send();
    settle();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Uploading only.png…");
}

TEST_F(ReportSend, TheFormIsFrozenWhenTheSendStarts) {
    serveEverything();
    reporter->description = "first words";
    reporter->send();
    // send has already taken its snapshot, so this edit stays in the form and must not reach the
    // request body.
    reporter->description = "typed while sending";
    settle();
    EXPECT_EQ(nlohmann::json::parse(http.requests.at(0).body)["description"], "first words");
}

TEST_F(ReportSend, TheReportReplyDecidesTheOutcome) {
    struct Case {
        const char* name;
        HttpResult reply;
        std::optional<Outcome> expected;
    };
    // Success is not tied to 200. A status of 404 or 500 puts its number in the text, while a
    // request without a reply has no number to show and gets its own wording.
    const std::vector<Case> cases{
        {"201 counts as sent", HttpReply{201, {}, ""}, Outcome::sent()},
        {"404", HttpReply{404, {}, ""},
         Outcome::failed("The server returned 404. You can Copy details and send them by hand for now.")},
        {"500", HttpReply{500, {}, ""},
         Outcome::failed("The server returned 500. You can Copy details and send them by hand for now.")},
        {"no reply", HttpError::of(HttpErrorKind::timedOut),
         Outcome::failed(
             "Couldn't reach the reporting server. You can Copy details and send them by hand for now.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh reporter, because a sent outcome blocks the next send until the
        // description changes.
        reporter = makeReporter();
        reporter->description = "x";
        http.server = [&](const HttpRequest&) { return c.reply; };
        reporter->send();
        settle();
        EXPECT_EQ(reporter->outcome(), c.expected);
        EXPECT_FALSE(reporter->sending());
        EXPECT_FALSE(reporter->uploadStatus());
    }
}

// One file through ReportClient: each way an upload can fail, with its error value.
TEST_F(ReportSend, UploadFailuresCarryTheirDomainCodeAndText) {
    struct Case {
        const char* name;
        HttpResult tokenReply;
        HttpResult putReply;
        ReportError expected;
    };
    auto ticket = [](const std::string& url) {
        return HttpReply{200, {}, nlohmann::json{{"presignedUrl", url}, {"pathname", "p"}}.dump()};
    };
    const HttpReply ok{200, {}, ""};
    const std::string bug = ReportError::reporterDomain;
    // Code 1 means that no usable ticket came back, code 2 that the storage refused the bytes;
    // both belong to the reporter's domain. The server's own error text is passed on if the reply
    // has one, otherwise a fixed sentence is used. Where the request itself failed, the error
    // keeps the HTTP domain and takes the HttpErrorKind as its code.
    const std::vector<Case> cases{
        {"token refused with an error text",
         HttpReply{500, {}, R"({"error":"quota"})"},
         ok,
         {bug, 1, "quota"}},
        {"token refused without one",
         HttpReply{503, {}, "<html>down</html>"},
         ok,
         {bug, 1, "the server couldn't prepare the upload"}},
        {"200 without a pathname",
         HttpReply{200, {}, R"({"presignedUrl":"https://s.example/x"})"},
         ok,
         {bug, 1, "the server couldn't prepare the upload"}},
        {"200 without a pathname but with an error",
         HttpReply{200, {}, R"({"presignedUrl":"https://s.example/x","error":"nope"})"},
         ok,
         {bug, 1, "nope"}},
        {"upload address not https",
         ticket("http://s.example/x?sig=SECRET"),
         ok,
         {bug, 1, "the server couldn't prepare the upload"}},
        {"upload address not an address",
         ticket("not a url"),
         ok,
         {bug, 1, "the server couldn't prepare the upload"}},
        {"upload address without a host",
         ticket("https:///x"),
         ok,
         {bug, 1, "the server couldn't prepare the upload"}},
        {"reply not JSON",
         HttpReply{200, {}, "presignedUrl=https://x"},
         ok,
         {bug, 1, "the server couldn't prepare the upload"}},
        {"upload refused",
         ticket("https://s.example/x?sig=SECRET"),
         HttpReply{403, {}, "denied"},
         {bug, 2, "the upload didn't complete"}},
        {"token time limit",
         HttpError::of(HttpErrorKind::timedOut),
         ok,
         {ReportError::httpDomain, static_cast<int>(HttpErrorKind::timedOut), "the request timed out"}},
        {"upload connection lost",
         ticket("https://s.example/x?sig=SECRET"),
         HttpError::of(HttpErrorKind::transport),
         {ReportError::httpDomain, static_cast<int>(HttpErrorKind::transport),
          "the network connection failed"}},
        {"token reply too large",
         HttpError::of(HttpErrorKind::replyTooLarge),
         ok,
         {ReportError::httpDomain, static_cast<int>(HttpErrorKind::replyTooLarge),
          "the server's reply was too large"}},
    };
    auto attachment = PendingAttachment{"id", file("a.png", 3, "abc"), "a.png", 3, "image/png"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http.requests.clear();
        // The method tells the two requests apart: the file goes out with PUT, the token request
        // with POST.
        http.server = [&](const HttpRequest& r) { return r.method == "PUT" ? c.putReply : c.tokenReply; };
        // The client is used without a BugReporter, so the error arrives as plain domain, code and
        // text, before the form builds its "Couldn't upload" sentence around it.
        ReportClient client(background, http, defaults, {});
        std::optional<ReportClient::UploadResult> result;
        client.upload(attachment, "RID", attachmentBudgetBytes,
                      [&](ReportClient::UploadResult r) { result = r; });
        settle();
        ASSERT_TRUE(result);
        ASSERT_TRUE(std::holds_alternative<ReportError>(*result));
        EXPECT_EQ(std::get<ReportError>(*result), c.expected);
        // The bytes go out only after a usable ticket.
        bool ticketed = c.expected.code == 2 || c.name == std::string("upload connection lost");
        // Token requests go to the built-in endpoint, so a match on s.example counts the uploads
        // alone.
        EXPECT_EQ(requestsTo("s.example").size(), ticketed ? 1u : 0u);
    }
}

TEST_F(ReportSend, AFailedSecondFileStopsTheSendAndKeepsTheSignedAddressOutOfSight) {
    serveEverything();
    // The copy keeps the well-behaved service, so the new handler can pass on everything but the
    // second upload.
    auto service = http.server;
    http.server = [&](const HttpRequest& r) -> HttpResult {
        if (r.method == "PUT" && r.url.find("/put/2") != std::string::npos)
            return HttpError::of(HttpErrorKind::transport);
        return service(r);
    };
    reporter->description = "x";
    reporter->addAttachments({file("a.png", 1), file("b.png", 1)});
    reporter->send();
    settle();
    EXPECT_EQ(failureText(),
              "Couldn't upload b.png — the network connection failed. Remove it or try again.");
    // Both uploads were tried. The first is not undone, and no report follows to name it.
    EXPECT_EQ(requestsTo("/put/").size(), 2u); // a.png stays uploaded
    EXPECT_TRUE(requestsTo("/api/report-bug").empty());
    // A signed address lets whoever holds it use the storage, so neither its signature nor its
    // host may show up in the text the user sees.
    EXPECT_EQ(failureText().find("SECRET"), std::string::npos);
    EXPECT_EQ(failureText().find("storage.example"), std::string::npos);
    EXPECT_FALSE(reporter->sending());
    EXPECT_FALSE(reporter->uploadStatus());
    EXPECT_TRUE(reporter->canSend()); // may try again
}

TEST_F(ReportSend, AFileThatGrewPastTheBudgetIsRefusedBeforeAnyRequest) {
    serveEverything();
    reporter->description = "x";
    auto a = file("a.png", 10'000'000);
    auto b = file("b.png", 5'728'640);
    reporter->addAttachments({a, b});
    ASSERT_EQ(reporter->attachments().size(), 2u);
    // The size noted at the pick is now out of date, so only a fresh look during the send can
    // notice that 10,000,000 + 5,728,641 is one byte above 15,728,640.
    std::filesystem::resize_file(b, 5'728'641); // now one byte over what a.png leaves
    reporter->send();
    settle();
    EXPECT_EQ(failureText(),
              "Couldn't upload b.png — it has changed since you added it and would put attachments "
              "over 15MB. Remove it or try again.");
    // b.png is checked when its turn comes, after a.png has gone through, so one token request has
    // already been made by then.
    EXPECT_EQ(requestsTo("/api/upload-token").size(), 1u); // only a.png's
    EXPECT_TRUE(requestsTo("/api/report-bug").empty());

    // A file with no end is refused too: as a pick it is no regular file, and one put in a picked
    // file's place is not read at all.
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP();
    http.requests.clear();
    reporter = makeReporter();
    reporter->description = "x";
    reporter->addAttachments({"/dev/zero"});
    EXPECT_TRUE(reporter->attachments().empty());
    EXPECT_EQ(reporter->attachmentError(), BugReporter::notAFileMessage);
    auto zero = file("zero.png", 1);
    reporter->addAttachments({zero});
    ASSERT_EQ(reporter->attachments().size(), 1u);
    std::filesystem::remove(zero);
    // The pick was a regular file of one byte and the link takes over its path afterwards, so the
    // check made at the pick cannot catch it. /dev/zero has no end, and a read up to the end would
    // not return.
    std::filesystem::create_symlink("/dev/zero", zero);
    reporter->send();
    settle();
    EXPECT_EQ(failureText(),
              "Couldn't upload zero.png — the file couldn't be opened. Remove it or try again.");
    EXPECT_TRUE(http.requests.empty());
}

// A named pipe put in a picked file's place is not opened: opening it would wait for a writer for ever,
// and the quit after it.
TEST_F(ReportSend, APipeInAPickedFilesPlaceFailsTheSendAtOnce) {
    serveEverything();
    reporter->description = "x";
    auto picked = file("shot.png", 4);
    reporter->addAttachments({picked});
    // The pipe has to come after the pick, since addAttachments would turn it down at once.
    std::filesystem::remove(picked);
    ASSERT_EQ(::mkfifo(picked.c_str(), 0600), 0);
    reporter->send();
    settle();
    EXPECT_EQ(failureText(),
              "Couldn't upload shot.png — the file couldn't be opened. Remove it or try again.");
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(ReportSend, ARetryOfAnUnchangedFormReusesTheReportId) {
    // Every request fails, so each send stops at its first token request. Three sends therefore
    // make three requests, and each token body carries the report id of its send.
    http.server = [](const HttpRequest&) { return HttpReply{500, {}, ""}; };
    reporter->description = "x";
    reporter->addAttachments({file("a.png", 1)});
    const auto initial = reporter->reportId();
    reporter->send();
    settle();
    reporter->send();
    settle();
    reporter->description = "x!";
    reporter->send();
    settle();
    ASSERT_EQ(http.requests.size(), 3u);
    std::vector<std::string> ids;
    for (const auto& r : http.requests)
        ids.push_back(nlohmann::json::parse(r.body)["reportId"]);
    EXPECT_NE(ids[0], initial);
    EXPECT_EQ(ids[1], ids[0]);
    EXPECT_NE(ids[2], ids[0]);
}

TEST_F(ReportSend, NothingIsSentWhileSendIsNotAllowed) {
    // Neither call may have an effect: first the description is empty, then the email has no @.
    // The settle below would bring out any request they had queued.
    reporter->send(); // empty description
    reporter->description = "x";
    reporter->email = "nope";
    reporter->send();
    settle();
    EXPECT_TRUE(http.requests.empty());
    EXPECT_FALSE(reporter->sending());
}

TEST_F(ReportSend, CopyingStillWorksWhileSending) {
    reporter->description = "x";
    reporter->send(); // the report POST waits for an answer
    // No http.server is set, so the request is left open. settle returns all the same, because an
    // open request counts neither as a background job nor as a run loop task.
    settle();
    ASSERT_TRUE(reporter->sending());
    reporter->copyToClipboard();
    EXPECT_EQ(reporter->outcome(), Outcome::copied());
    http.answer(HttpReply{200, {}, ""});
    settle();
    EXPECT_EQ(reporter->outcome(), Outcome::sent());
}

TEST_F(ReportSend, AnOpenSendKeepsItsModelAlive) {
    reporter->description = "x";
    reporter->send();
    settle();
    std::weak_ptr<BugReporter> weak = reporter;
    reporter.reset(); // the sheet is gone
    // With the fixture's pointer gone, only the open send can still own the model. It has to, or
    // the reply would come in for an object that no longer exists.
    ASSERT_FALSE(weak.expired());
    http.answer(HttpReply{200, {}, ""});
    settle();
    // The reply ends the send and releases the last owner; a callback that held on to its pointer
    // would show up here as a leak.
    EXPECT_TRUE(weak.expired());
}

TEST(ReportAddress, OnlyAbsoluteHttpsAddressesWithAHost) {
    struct Case {
        const char* url;
        bool usable;
        bool usableWithLoopback;
    };
    const std::vector<Case> cases{
        {"https://reports.example/api/report-bug", true, true},
        {"HTTPS://Reports.Example:8443/a?b=c#d", true, true},
        {"https://[::1]:443/x", true, true},
        {"https://user@host.example/x", true, true},
        {"https://", false, false},
        {"https:///path", false, false},
        {"https://host:99999/", false, false},
        {"https://host:/", false, false},
        {"https://ho st/", false, false},
        {"https://host/a b", false, false},
        {"https://host/\n", false, false},
        {"/api/report-bug", false, false},
        {"host.example/api", false, false},
        {"ftp://host/x", false, false},
        {"file:///etc/passwd", false, false},
        {"http://reports.example/x", false, false},
        {"http://127.0.0.1:8080/api", false, true},
        {"http://127.0.0.1@evil.example/", false, false},
        {"http://127.0.0.1.evil.example/", false, false},
        {"http://localhost/", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isUsableReportAddress(c.url, false), c.usable);
        EXPECT_EQ(isUsableReportAddress(c.url, true), c.usableWithLoopback);
    }
}

TEST(BugReportConfig, StoredAddressesOverrideOnlyWhenUsable) {
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        bool loopback;
        std::string expected;
    };
    const std::string builtIn = BugReportConfig::builtInEndpoint();
    // A stored value of the wrong type or with an unusable address falls back to the built-in one
    // without an error. The same loopback address appears twice, so the flag alone decides between
    // those two cases.
    const std::vector<Case> cases{
        {"absent", std::nullopt, false, builtIn},
        {"https address", std::string("https://staging.example/r"), false, "https://staging.example/r"},
        {"not an address", std::string("::not a url::"), false, builtIn},
        {"plain http", std::string("http://staging.example/r"), false, builtIn},
        {"loopback without the option", std::string("http://127.0.0.1:9/r"), false, builtIn},
        {"loopback with the option", std::string("http://127.0.0.1:9/r"), true, "http://127.0.0.1:9/r"},
        {"not a text", std::int64_t{42}, false, builtIn},
    };
    EXPECT_EQ(builtIn.rfind("https://", 0), 0u);
    EXPECT_NE(builtIn.find("/api/report-bug"), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimDefaults defaults;
        if (c.stored) defaults.set(BugReportConfig::endpointKey, *c.stored);
        EXPECT_EQ(BugReportConfig::endpoint(defaults, c.loopback), c.expected);
        // Only the report address was stored, so the upload address must stay built in: one
        // override does not carry over to the other.
        EXPECT_EQ(BugReportConfig::uploadEndpoint(defaults, c.loopback),
                  BugReportConfig::builtInUploadEndpoint());
    }
}

} // namespace
} // namespace qc
