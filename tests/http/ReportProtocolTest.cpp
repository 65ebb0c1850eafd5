/*
 * Drives the bug reporter through curl against servers on this machine and checks both what goes
 * over the wire and what the user is told. A test builds a ReportService, points a reporter at it
 * through the two endpoint defaults, then sends and turns the main loop until sending() is false.
 * Requests are recorded and answered on the server's threads, so the assertions work on the copy
 * that seen() returns, taken once the send has ended. The fixture's request limits are short, so a
 * handler that hangs shows up as a timeout and not as a stalled test.
 */
#include "LoopbackServer.h"
#include "RawReplyServer.h"
#include "ThreadLoop.h"
#include "adapters/http/CurlHttp.h"
#include "adapters/posix/ThreadBackground.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimPorts.h"
#include "report/BugReportConfig.h"
#include "report/BugReporter.h"
#include "report/Uuid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace qc {
namespace {

using namespace std::chrono_literals;
using Handler = std::function<void(LoopbackServer&, const httplib::Request&, httplib::Response&)>;

// The reporting service and its storage on one local server. Each step answers well unless the test
// gives it another handler.
struct ReportService {
    explicit ReportService(Handler token = {}, Handler put = {}, Handler report = {}) {
        // Wraps a step's handler. An empty std::function tests false, so a step given {} falls
        // back to the standard answer. Both functions are captured by value because the parameters
        // are gone by the time a request arrives.
        auto route = [this](Handler custom, Handler standard) {
            return [this, custom, standard](const httplib::Request& req, httplib::Response& res) {
                // Recorded before the handler runs, so a request that is refused or left hanging
                // still appears in seen().
                server.record(req);
                (custom ? custom : standard)(server, req, res);
            };
        };
        server.server.Post(
            "/api/upload-token",
            route(token, [this](LoopbackServer& s, const httplib::Request& req, httplib::Response& res) {
                auto ask = nlohmann::json::parse(req.body);
                // The first request gets ticket 1: its address ends in /put/1?sig=SECRET1 and its
                // pathname is reports/1/a.png when the file is a.png. The numbers tie each PUT to
                // the token request it came from.
                auto n = std::to_string(++tickets);
                // SECRET stands in the query so that a test can search the user's text for it.
                nlohmann::json reply{{"presignedUrl", s.url("/put/" + n + "?sig=SECRET" + n)},
                                     {"pathname", "reports/" + n + "/" + ask["filename"].get<std::string>()}};
                res.set_content(reply.dump(), "application/json");
            }));
        // httplib matches routes against the path without its query, so the pattern needs no
        // mention of sig.
        server.server.Put(R"(/put/(\d+))", route(put, [](LoopbackServer&, const httplib::Request&,
                                                         httplib::Response& res) { res.status = 200; }));
        server.server.Post("/api/report-bug",
                           route(report, [](LoopbackServer&, const httplib::Request&,
                                            httplib::Response& res) { res.status = 201; }));
        // Comes after the routes, since requests can be served as soon as the listening thread
        // runs.
        server.start();
    }
    // Declared before the server because the token handler uses it: members are destroyed in
    // reverse order, so the server has stopped and joined its thread before the counter goes. It
    // is atomic because handlers may run on several threads.
    std::atomic<int> tickets = 0;
    LoopbackServer server;
};

// Gives each test its own directory, main loop, worker threads, transport and simulated ports. The
// loop runs tasks only while the test calls runUntil(), so nothing posted to it runs between two
// assertions.
class ReportProtocol : public ::testing::Test {
protected:
    ReportProtocol() { std::filesystem::create_directories(dir); }
    ~ReportProtocol() override {
        std::error_code ec;
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(dir, ec);
    }

    // The stream is a temporary that closes at the end of its statement, so the content is written
    // out before the path is handed on. Binary mode keeps the bytes as given.
    std::filesystem::path file(const std::string& name, const std::string& content) {
        auto path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Writes the endpoints into the fixture's shared defaults, so the latest call decides where
    // requests go. A test that wants another address must set it after this call.
    std::shared_ptr<BugReporter> reporterFor(ReportService& service) {
        defaults.set(BugReportConfig::uploadEndpointKey, service.server.url("/api/upload-token"));
        defaults.set(BugReportConfig::endpointKey, service.server.url("/api/report-bug"));
        return BugReporter::create({loop, background, defaults, environment, http, pasteboard}, settings);
    }

    // Sends and runs the main loop until the send has ended.
    void sendAndWait(BugReporter& reporter) {
        // An ASSERT in a helper leaves only the helper; the calling test goes on to its own
        // checks, which then fail as well.
        reporter.send();
        ASSERT_TRUE(reporter.sending());
        ASSERT_TRUE(loop.runUntil([&] { return !reporter.sending(); }));
    }

    // No outcome and a successful one both give "(no failure)", so a mismatch prints readable text
    // and the empty optional is not read.
    static std::string failureText(const BugReporter& reporter) {
        const auto& o = reporter.outcome();
        return o && o->kind == BugReporter::Outcome::Kind::failed ? o->text : "(no failure)";
    }

    // The fresh identifier keeps tests that run at the same time out of each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qc-protocol-" + newUuid());
    // The 400 ms limits lie far below the 20 s that runUntil() allows, so a hanging request is
    // ended by its own limit first. The reply limit is 65,536 bytes, which the endless and the
    // megabyte replies both exceed.
    ReportSettings settings{.connectTimeout = 2s,
                            .tokenTimeout = 400ms,
                            .uploadTimeout = 400ms,
                            .reportTimeout = 400ms,
                            .maxReplyBytes = 64 * 1024,
                            .allowLoopbackHttp = true};
    // The order matters: the background is built on the loop and the transport on the background,
    // and destruction runs the other way round.
    ThreadLoop loop;
    ThreadBackground background{loop, 2};
    CurlHttp http{background, {.allowLoopbackHttp = true}};
    SimDefaults defaults;
    SimEnvironment environment;
    SimPasteboard pasteboard;
};

// Follows one complete send. The second token request comes after the first PUT, so attachments go
// up one at a time, and the report is posted when both are stored.
TEST_F(ReportProtocol, TwoAttachmentsAreUploadedThenTheReportIsPosted) {
    ReportService service;
    auto reporter = reporterFor(service);
    reporter->description = "Masks drift after sleep";
    // The explicit length of 9 keeps the zero byte and what follows it; converting the bare
    // literal to a string would stop after "ZIP".
    reporter->addAttachments({file("a.png", "PNG-BYTES"), file("b.zip", std::string("ZIP\0BYTES", 9))});
    sendAndWait(*reporter);
    EXPECT_EQ(reporter->outcome(), BugReporter::Outcome::sent());

    auto seen = service.server.seen();
    // Two requests for each of the two attachments, then the report: 2 * 2 + 1 = 5.
    ASSERT_EQ(seen.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> steps{{"POST", "/api/upload-token"},
                                                                 {"PUT", "/put/1?sig=SECRET1"},
                                                                 {"POST", "/api/upload-token"},
                                                                 {"PUT", "/put/2?sig=SECRET2"},
                                                                 {"POST", "/api/report-bug"}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(seen[i].method, steps[i].first) << i;
        EXPECT_EQ(seen[i].target, steps[i].second) << i;
    }
    EXPECT_EQ(seen[1].body, "PNG-BYTES");
    EXPECT_EQ(seen[1].headers.find("Content-Type")->second, "image/png");
    EXPECT_EQ(seen[3].body, std::string("ZIP\0BYTES", 9));
    EXPECT_EQ(seen[3].headers.find("Content-Type")->second, "application/zip");
    auto ask = nlohmann::json::parse(seen[2].body);
    EXPECT_EQ(ask["filename"], "b.zip");
    EXPECT_EQ(ask["size"], 9);
    auto report = nlohmann::json::parse(seen[4].body);
    // The token requests and the report must carry the same identifier, which links the stored
    // files to their report.
    EXPECT_EQ(report["reportId"], ask["reportId"]);
    // The pathnames are those the token replies handed out, passed on unchanged, in the order the
    // files were added.
    EXPECT_EQ(report["attachments"], nlohmann::json::parse(R"([
        {"filename":"a.png","pathname":"reports/1/a.png","size":9},
        {"filename":"b.zip","pathname":"reports/2/b.zip","size":9}])"));
}

// Each case is sent through the reporter to check the sentence the user reads. Failures of the
// upload step are then repeated on a ReportClient alone, to check the domain, code and reason
// beneath that sentence.
TEST_F(ReportProtocol, EveryFailureEndsInItsOwnText) {
    auto status = [](int code, std::string body = "") {
        return [code, body](LoopbackServer&, const httplib::Request&, httplib::Response& res) {
            res.status = code;
            if (!body.empty()) res.set_content(body, "application/json");
        };
    };
    // Keeps a server thread waiting until the service is destroyed at the end of the test, long
    // after the client has given up.
    auto hang = [](LoopbackServer& s, const httplib::Request&, httplib::Response&) { s.hang(); };
    auto endless = [](LoopbackServer&, const httplib::Request&, httplib::Response& res) {
        LoopbackServer::endless(res);
    };
    struct Case {
        const char* name;
        ReportService* service;
        std::string text;
        std::optional<ReportError> uploadError; // for failures of the upload step
        bool hangs = false;
    };
    const std::string bug = ReportError::reporterDomain;
    const std::string net = ReportError::httpDomain;
    // The arguments go by position: token, upload, report. {} leaves a step answering well, so
    // each service fails at exactly one step.
    ReportService tokenRefused(status(500, R"({"error":"quota"})"));
    ReportService badTokenReply(status(200, "<html>busy</html>"));
    ReportService tokenNeverAnswers(hang);
    ReportService tokenEndless(endless);
    ReportService uploadRefused({}, status(403));
    ReportService uploadNeverAnswers({}, hang);
    ReportService postRefused({}, {}, status(404));
    ReportService postNeverAnswers({}, {}, hang);
    // A refusal with a JSON "error" field passes that word on as the reason, while a 200 whose
    // body is not JSON gets a general one. When the report step fails, the text offers Copy
    // details, as there is no attachment to remove.
    const std::vector<Case> cases{
        {"token refused", &tokenRefused, "Couldn't upload a.png — quota. Remove it or try again.",
         ReportError{bug, 1, "quota"}},
        {"bad token reply", &badTokenReply,
         "Couldn't upload a.png — the server couldn't prepare the upload. Remove it or try again.",
         ReportError{bug, 1, "the server couldn't prepare the upload"}},
        {"token time limit", &tokenNeverAnswers,
         "Couldn't upload a.png — the request timed out. Remove it or try again.",
         ReportError{net, static_cast<int>(HttpErrorKind::timedOut), "the request timed out"}, true},
        {"endless token reply", &tokenEndless,
         "Couldn't upload a.png — the server's reply was too large. Remove it or try again.",
         ReportError{net, static_cast<int>(HttpErrorKind::replyTooLarge),
                     "the server's reply was too large"}},
        {"upload refused", &uploadRefused,
         "Couldn't upload a.png — the upload didn't complete. Remove it or try again.",
         ReportError{bug, 2, "the upload didn't complete"}},
        {"upload time limit", &uploadNeverAnswers,
         "Couldn't upload a.png — the request timed out. Remove it or try again.",
         ReportError{net, static_cast<int>(HttpErrorKind::timedOut), "the request timed out"}, true},
        {"report refused", &postRefused,
         "The server returned 404. You can Copy details and send them by hand for now.", std::nullopt},
        {"report time limit", &postNeverAnswers,
         "Couldn't reach the reporting server. You can Copy details and send them by hand for now.",
         std::nullopt, true},
    };
    auto attachment = file("a.png", "PNG");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reporter = reporterFor(*c.service);
        reporter->description = "x";
        reporter->addAttachments({attachment});
        reporter->send();
        // Only the hanging cases can be looked at in the middle of a send; the others may have
        // ended before the posted task gets its turn.
        if (c.hangs) {
            // The main loop keeps turning while the request waits on the server.
            bool ticked = false;
            loop.post([&] { ticked = true; });
            ASSERT_TRUE(loop.runUntil([&] { return ticked; }));
            EXPECT_TRUE(reporter->sending());
        }
        ASSERT_TRUE(loop.runUntil([&] { return !reporter->sending(); }));
        EXPECT_EQ(failureText(*reporter), c.text);
        // The upload address given out by the token step holds SECRET, and no part of it may reach
        // the user.
        EXPECT_EQ(failureText(*reporter).find("SECRET"), std::string::npos);
        EXPECT_FALSE(reporter->uploadStatus());

        if (c.uploadError) {
            // Reads the same defaults as the reporter, which still point at this case's service,
            // so the request meets the same failure again.
            ReportClient client(background, http, defaults, settings);
            std::optional<ReportClient::UploadResult> result;
            client.upload(reporter->attachments()[0], "RID", attachmentBudgetBytes,
                          [&](ReportClient::UploadResult r) { result = std::move(r); });
            ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }));
            ASSERT_TRUE(std::holds_alternative<ReportError>(*result));
            EXPECT_EQ(std::get<ReportError>(*result), *c.uploadError);
        }
    }
}

TEST_F(ReportProtocol, SuccessesWithLongRepliesAreSuccesses) {
    // Storage and the reporting service each answer a success with a megabyte of text.
    auto longSuccess = [](LoopbackServer&, const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        // 1 << 20 is 1,048,576 bytes, sixteen times maxReplyBytes. An endless token reply fails on
        // size because its content is needed; here the status alone decides, so the length must
        // not turn a success into a failure.
        res.set_content(std::string(std::size_t{1} << 20, 'x'), "text/html");
    };
    ReportService service({}, longSuccess, longSuccess);
    auto reporter = reporterFor(service);
    reporter->description = "x";
    reporter->addAttachments({file("a.png", "PNG")});
    sendAndWait(*reporter);
    EXPECT_EQ(reporter->outcome(), BugReporter::Outcome::sent()) << failureText(*reporter);
    const auto seen = service.server.seen();
    // One token request, one upload and one report: neither long reply caused a second attempt.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].target, "/api/report-bug");
}

TEST_F(ReportProtocol, AReplyThatIsNotHttpIsToldAsSuch) {
    RawReplyServer raw("220 mail.example.com ESMTP ready\r\n");
    ASSERT_TRUE(raw.started());
    ReportService service;
    // The service supplies working addresses for both steps; each half of the test then replaces
    // the one it is about. The same reporter is kept, so the new addresses must take effect on its
    // next send.
    auto reporter = reporterFor(service);
    reporter->description = "x";
    reporter->addAttachments({file("a.png", "PNG")});

    // Asking where to upload.
    defaults.set(BugReportConfig::uploadEndpointKey, raw.url("/api/upload-token"));
    sendAndWait(*reporter);
    EXPECT_EQ(failureText(*reporter),
              "Couldn't upload a.png — the server's reply wasn't understood. Remove it or try again.");

    // Posting the report: no HTTP reply came back.
    const PendingAttachment picked = reporter->attachments()[0];
    // With no attachment left there is no upload step, so the second send goes straight to the
    // report endpoint.
    reporter->removeAttachment(picked);
    defaults.set(BugReportConfig::endpointKey, raw.url("/api/report-bug"));
    sendAndWait(*reporter);
    EXPECT_EQ(failureText(*reporter),
              "Couldn't reach the reporting server. You can Copy details and send them by hand for now.");
    // One token request and one report, so an answer that cannot be understood is not tried again.
    EXPECT_EQ(raw.requests(), 2);
}

TEST_F(ReportProtocol, AnAttachmentOverTheBudgetIsRefusedBeforeAnyRequest) {
    ReportService service;
    auto reporter = reporterFor(service);
    reporter->description = "x";
    auto big = file("big.zip", "");
    reporter->addAttachments({big});
    // The file is empty when it is added and one byte over the budget when it is sent, so the size
    // has to be read again at send time. Resizing avoids writing 15 MB of content.
    std::filesystem::resize_file(big, static_cast<std::uintmax_t>(attachmentBudgetBytes) + 1);
    sendAndWait(*reporter);
    EXPECT_EQ(failureText(*reporter),
              "Couldn't upload big.zip — it has changed since you added it and would put "
              "attachments over 15MB. Remove it or try again.");
    // Not even a token was asked for: the size check comes before the first request.
    EXPECT_TRUE(service.server.seen().empty());
}

} // namespace
} // namespace qc
