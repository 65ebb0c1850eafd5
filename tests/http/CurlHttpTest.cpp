/*
 * Runs the curl client against live servers on the loopback address and checks what a request ends
 * in: a reply with status, headers and body, or an error of a certain kind. A test builds a
 * request, and fetch() sends it and turns the main loop until the callback has delivered the
 * result, while the transfer itself runs in the background. The loopback server keeps a record of
 * requests, which lets a test tell one that was stopped on this side from one that was served.
 */
#include "adapters/http/CurlHttp.h"
#include "LoopbackServer.h"
#include "RawReplyServer.h"
#include "SelfSignedCertificate.h"
#include "ThreadLoop.h"
#include "adapters/posix/ThreadBackground.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace qc {
namespace {

using namespace std::chrono_literals;

class CurlHttpTest : public ::testing::Test {
protected:
    CurlHttpTest() {
        // Answers with an uncommon status, a header of its own and the body it was sent, so a test
        // can see that each part really travelled both ways.
        auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            server.record(req);
            res.status = 201;
            res.set_header("X-Reply", "yes");
            res.set_content("got:" + req.body, "text/plain");
        };
        server.server.Get("/echo", echo);
        server.server.Post("/echo", echo);
        server.server.Put("/echo", echo);
        server.server.Get("/missing", [this](const httplib::Request& req, httplib::Response& res) {
            server.record(req);
            res.status = 404;
        });
        // Records before it hangs, so a test can wait for the request to arrive and know that it
        // is being held.
        auto hang = [this](const httplib::Request& req, httplib::Response&) {
            server.record(req);
            server.hang();
        };
        server.server.Get("/hang", hang);
        server.server.Put("/hang", hang);
        server.server.Get("/trickle",
                          [this](const httplib::Request&, httplib::Response& res) { server.trickle(res); });
        server.server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            LoopbackServer::endless(res);
        });
        // A success with a long body: a megabyte.
        auto big = [](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            // 1,048,576 bytes, sixteen times the 64 KiB limit the tests set against it.
            res.set_content(std::string(std::size_t{1} << 20, 'x'), "text/plain");
        };
        server.server.Post("/big", big);
        server.server.Put("/big", big);
        server.server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            // Announces 2^40 bytes but hands over one byte per call, so the length is declared
            // without the body ever being held in memory.
            res.set_content_provider(
                std::size_t{1} << 40, "application/octet-stream",
                [](std::size_t, std::size_t, httplib::DataSink& sink) { return sink.write("x", 1); });
        });
        // Starts last, once all the routes are registered.
        server.start();
    }

    // Sends and runs the main loop until the answer is back.
    HttpResult fetch(HttpRequest request, CurlHttp& client) {
        std::optional<HttpResult> result;
        client.send(std::move(request), [&](HttpResult r) { result = std::move(r); });
        EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }));
        // If the loop gave up waiting, the expectation above has already failed, and this error
        // only gives the caller a value to work with.
        return result.value_or(HttpError::of(HttpErrorKind::transport));
    }
    HttpResult fetch(HttpRequest request) { return fetch(std::move(request), http); }

    static HttpRequest request(std::string method, std::string url) {
        HttpRequest r;
        r.method = std::move(method);
        r.url = std::move(url);
        // Short limits, so that a stuck request fails its test within seconds. Tests about time or
        // cancelling set their own.
        r.connectTimeout = 2s;
        r.totalTimeout = 5s;
        return r;
    }

    // Each part is built from those before it: the background needs the loop, and the client needs
    // the background. Destruction runs the other way, so the client goes first and the loop last.
    ThreadLoop loop;
    ThreadBackground background{loop, 2};
    LoopbackServer server;
    // The test server speaks plain http, which a client without this option refuses.
    CurlHttp http{background, {.allowLoopbackHttp = true}};
};

TEST_F(CurlHttpTest, RequestsReachTheServerAndRepliesComeBackWhole) {
    for (const char* method : {"GET", "POST", "PUT"}) {
        SCOPED_TRACE(method);
        auto r = request(method, server.url("/echo?a=1"));
        r.headers = {{"Content-Type", "application/json"}, {"X-Token", "t-1"}};
        // A GET keeps an empty body, so its echo is just "got:".
        if (std::string(method) != "GET") r.body = R"({"k":"v/w"})";
        auto result = fetch(r);
        // The message after << is evaluated only when the assertion fails. On success the result
        // holds no HttpError and std::get would throw.
        ASSERT_TRUE(std::holds_alternative<HttpReply>(result)) << std::get<HttpError>(result).message;
        const auto& reply = std::get<HttpReply>(result);
        EXPECT_EQ(reply.status, 201);
        EXPECT_EQ(reply.body, "got:" + r.body);
        EXPECT_NE(std::find(reply.headers.begin(), reply.headers.end(), HttpHeader{"X-Reply", "yes"}),
                  reply.headers.end());
        auto seen = server.seen().back();
        EXPECT_EQ(seen.method, method);
        EXPECT_EQ(seen.target, "/echo?a=1");
        EXPECT_EQ(seen.body, r.body);
        EXPECT_EQ(seen.headers.find("X-Token")->second, "t-1");
        EXPECT_EQ(seen.headers.find("Content-Type")->second, "application/json");
    }
}

TEST_F(CurlHttpTest, AnUnsuccessfulStatusIsAReplyForTheCallerToJudge) {
    auto result = fetch(request("GET", server.url("/missing")));
    ASSERT_TRUE(std::holds_alternative<HttpReply>(result));
    EXPECT_EQ(std::get<HttpReply>(result).status, 404);
}

TEST_F(CurlHttpTest, AFileBodyIsStreamedFromTheFile) {
    // The port in the name keeps apart test runs that go on at the same time.
    auto path = std::filesystem::temp_directory_path() / ("qc-http-body-" + std::to_string(server.port()));
    std::string content(300'000, '\0');
    // Multiplying by 7 and keeping the low byte passes through all 256 values, zero bytes and line
    // ends included (i = 37 gives 259, stored as 3), so treating the body as text would show.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // request reads it.
    std::ofstream(path, std::ios::binary) << content;
    auto r = request("PUT", server.url("/echo"));
    r.bodyFile = path;
    // The echo comes to 300,004 bytes, the content plus "got:", and has to fit under the limit.
    r.maxReplyBytes = 1 << 20;
    auto result = fetch(r);
    ASSERT_TRUE(std::holds_alternative<HttpReply>(result)) << std::get<HttpError>(result).message;
    EXPECT_EQ(server.seen().back().body, content);

    std::filesystem::remove(path);
    // The same request with its file gone fails on the body, and the count below stays at one
    // because the server got nothing more.
    auto missing = fetch(r);
    ASSERT_TRUE(std::holds_alternative<HttpError>(missing));
    EXPECT_EQ(std::get<HttpError>(missing).kind, HttpErrorKind::bodyFile);
    EXPECT_EQ(server.seen().size(), 1u);
}

TEST_F(CurlHttpTest, OnlyHttpsAndWithTheOptionHttpTo127001) {
    CurlHttp strict(background);
    const std::string port = std::to_string(server.port());
    struct Case {
        const char* name;
        HttpRequest request;
        bool strictClient;
    };
    // Takes the request by value, so ok itself stays unchanged for the other cases.
    auto bad = [](HttpRequest r, auto change) {
        change(r);
        return r;
    };
    // An address that the fixture's client does reach, so the first case can only be refused for
    // the missing option.
    const auto ok = request("GET", server.url("/echo"));
    const std::vector<Case> cases{
        {"plain http without the option", ok, true},
        {"plain http to another name of this machine", request("GET", "http://localhost:" + port + "/echo"),
         false},
        {"another scheme", request("GET", "ftp://127.0.0.1:" + port + "/echo"), false},
        {"a local file", request("GET", "file:///etc/passwd"), false},
        {"not an address", request("GET", "no address at all"), false},
        {"no host", request("GET", "https:///echo"), false},
        {"another method", bad(ok, [](HttpRequest& r) { r.method = "DELETE"; }), false},
        {"a header value that starts another header",
         bad(ok,
             [](HttpRequest& r) {
                 // A carriage return and line feed end a header line, so what follows would go out
                 // as a header of its own.
                 r.headers = {{"X-Token", "a\r\nX-Evil: 1"}};
             }),
         false},
        {"a header name with a colon",
         bad(ok,
             [](HttpRequest& r) {
                 // The first colon separates name from value, so this would arrive as a header X
                 // with the value "Y: 1".
                 r.headers = {{"X:Y", "1"}};
             }),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = fetch(c.request, c.strictClient ? strict : http);
        ASSERT_TRUE(std::holds_alternative<HttpError>(result));
        EXPECT_EQ(std::get<HttpError>(result).kind, HttpErrorKind::refused);
    }
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(CurlHttpTest, HttpsIsNeverQuietlyPlain) {
    // This port speaks only plain http, so the TLS handshake can't succeed. The client has to
    // report that and not try again without encryption.
    auto result = fetch(request("GET", "https://127.0.0.1:" + std::to_string(server.port()) + "/echo"));
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpErrorKind::secureConnection);
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(CurlHttpTest, ACertificateNoAuthoritySignedIsRefused) {
    SelfSignedCertificate identity;
    ASSERT_TRUE(identity.certificate);
    LoopbackServer tls(identity.certificate.get(), identity.key.get());
    tls.server.Get("/echo", [&tls](const httplib::Request& req, httplib::Response&) { tls.record(req); });
    tls.start();
    auto result = fetch(request("GET", tls.url("/echo")));
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpErrorKind::secureConnection);
    // The certificate is judged during the handshake, before any request is sent, so the handler
    // never ran.
    EXPECT_TRUE(tls.seen().empty());

    // The server itself works: a client that skips verification is served.
    httplib::SSLClient careless("127.0.0.1", tls.port());
    careless.enable_server_certificate_verification(false);
    EXPECT_TRUE(careless.Get("/echo"));
    EXPECT_EQ(tls.seen().size(), 1u);
}

TEST_F(CurlHttpTest, SlowAndEndlessServersAreCutOff) {
    struct Case {
        const char* name;
        std::string path;
        std::chrono::milliseconds totalTimeout;
        std::size_t maxReplyBytes;
        HttpErrorKind expected;
    };
    // In each case one limit is tight and the other roomy, so the expected error has a single
    // cause. The trickling server is never silent, which shows that the time limit covers the
    // whole transfer and not just the wait for data.
    const std::vector<Case> cases{
        {"never answers", "/hang", 300ms, 1 << 20, HttpErrorKind::timedOut},
        {"answers one byte at a time forever", "/trickle", 300ms, 1 << 20, HttpErrorKind::timedOut},
        {"answers without end", "/endless", 20s, 64 * 1024, HttpErrorKind::replyTooLarge},
        {"announces more than allowed", "/huge", 20s, 64 * 1024, HttpErrorKind::replyTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker goes into the query and into a header, and the search below finds it from
        // either. Messages may carry neither these nor the server's address.
        auto r = request("GET", server.url(c.path + "?sig=SECRET-QUERY"));
        r.headers = {{"Authorization", "Bearer SECRET-HEADER"}};
        r.totalTimeout = c.totalTimeout;
        r.maxReplyBytes = c.maxReplyBytes;
        auto result = fetch(r);
        ASSERT_TRUE(std::holds_alternative<HttpError>(result));
        const auto& error = std::get<HttpError>(result);
        EXPECT_EQ(error.kind, c.expected);
        EXPECT_EQ(error.message.find("SECRET"), std::string::npos) << error.message;
        EXPECT_EQ(error.message.find("127.0.0.1"), std::string::npos) << error.message;
    }
}

TEST_F(CurlHttpTest, AReplyWhoseBodyGoesUnreadEndsWithItsStatusWhateverItsLength) {
    struct Case {
        const char* name;
        std::string method;
        std::string path;
    };
    const std::vector<Case> cases{
        {"a megabyte after a success", "POST", "/big"},
        {"a megabyte after a success to an upload", "PUT", "/big"},
        {"a body without end", "GET", "/endless"},
        {"a body announced as a terabyte", "GET", "/huge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = request(c.method, server.url(c.path));
        r.body = "report";
        // Well under what these routes send or announce: with the body unread the limit must not
        // turn a success into an error.
        r.maxReplyBytes = 64 * 1024;
        r.readsReplyBody = false;
        auto result = fetch(r);
        ASSERT_TRUE(std::holds_alternative<HttpReply>(result)) << std::get<HttpError>(result).message;
        EXPECT_EQ(std::get<HttpReply>(result).status, 200);
        // The caller gets the status alone; whatever arrived of the body isn't passed on.
        EXPECT_TRUE(std::get<HttpReply>(result).body.empty());
    }
    // Read, the same megabyte is still held to the limit.
    auto r = request("POST", server.url("/big"));
    r.maxReplyBytes = 64 * 1024;
    auto result = fetch(r);
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpErrorKind::replyTooLarge);
}

TEST_F(CurlHttpTest, AReplyThatIsNotHttpIsSaidToBeOne) {
    struct Case {
        const char* name;
        std::string reply;
    };
    const std::vector<Case> cases{
        {"text without a status line", "hello there\r\n"},
        {"another protocol's greeting", "SSH-2.0-OpenSSH_9.2\r\n"},
        {"a broken status line", "HTTP/1.1 two hundred OK\r\n\r\n"},
        {"nothing at all", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawReplyServer raw(c.reply);
        ASSERT_TRUE(raw.started());
        // Both ways, because leaving the body unread must not let a reply without a valid status
        // line pass for a success.
        for (bool readsBody : {true, false}) {
            auto r = request("POST", raw.url("/api/report-bug?sig=SECRET"));
            r.body = "{}";
            r.readsReplyBody = readsBody;
            auto result = fetch(r);
            ASSERT_TRUE(std::holds_alternative<HttpError>(result));
            const auto& error = std::get<HttpError>(result);
            EXPECT_EQ(error.kind, HttpErrorKind::badReply);
            // Compared whole: the text is the same for all four replies, so nothing the server
            // sent and nothing from the query shows up in it.
            EXPECT_EQ(error.message, "the server's reply wasn't understood");
        }
    }
}

TEST_F(CurlHttpTest, TheMainLoopRunsWhileARequestWaits) {
    auto r = request("GET", server.url("/hang"));
    r.totalTimeout = 300ms;
    std::optional<HttpResult> result;
    http.send(r, [&](HttpResult x) { result = std::move(x); });
    EXPECT_FALSE(result); // send() only starts the request
    bool ticked = false;
    // If send() held up the main loop, this task couldn't run before the request had timed out,
    // and the result would already be there.
    loop.post([&] { ticked = true; });
    ASSERT_TRUE(loop.runUntil([&] { return ticked; }));
    EXPECT_FALSE(result); // the loop turned while the server still had not answered
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(std::get<HttpError>(*result).kind, HttpErrorKind::timedOut);
}

// The quit cancels what is in flight: a request the server holds ends long before its own limit, and a
// request made afterwards never reaches the server.
TEST_F(CurlHttpTest, CancellingEndsARequestInFlightAndRefusesLaterOnes) {
    auto r = request("PUT", server.url("/hang"));
    r.body = std::string(1000, 'x');
    r.connectTimeout = 60s;
    // Both limits lie far above the 20 seconds waited below, so an end within that time can only
    // come from the cancel.
    r.totalTimeout = 60s;
    std::optional<HttpResult> result;
    http.send(r, [&](HttpResult x) { result = std::move(x); });
    // Without this wait the cancel could come before the request had left, and the test would no
    // longer be about one in flight.
    ASSERT_TRUE(server.awaitSeen(1)) << "the upload is in flight";
    http.cancelAll();
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, 20s)) << "the cancel ended it";
    ASSERT_TRUE(std::holds_alternative<HttpError>(*result));
    // A cancelled request has no kind of its own: it is reported as a transport error.
    EXPECT_EQ(std::get<HttpError>(*result).kind, HttpErrorKind::transport);

    auto later = fetch(request("GET", server.url("/echo")));
    ASSERT_TRUE(std::holds_alternative<HttpError>(later));
    // Still only the upload that was held; the later request was not served.
    EXPECT_EQ(server.seen().size(), 1u);
}

TEST_F(CurlHttpTest, AClosedPortCannotBeReached) {
    int port = 0;
    {
        // Started only to obtain a port number. Leaving the block destroys the server, so nothing
        // of this test listens there when the request goes out.
        LoopbackServer closed;
        closed.start();
        port = closed.port();
    }
    auto result = fetch(request("GET", "http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    // Told apart from a time-out and from a failure in mid-transfer, which have kinds of their
    // own.
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpErrorKind::cannotConnect);
}

} // namespace
} // namespace qc
