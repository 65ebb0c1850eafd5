#pragma once

#include "platform/sim/SimHttp.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimPorts.h"
#include "platform/sim/SimRunLoop.h"
#include "report/BugReporter.h"
#include "report/Uuid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace qc {

// A report model on simulated ports, with a scratch folder for the files it attaches.
class ReportFixture : public ::testing::Test {
protected:
    ReportFixture() { std::filesystem::create_directories(dir); }
    ~ReportFixture() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A file of `size` bytes (sparse past the first few, so 15 MiB costs nothing).
    std::filesystem::path file(const std::string& name, std::int64_t size, const std::string& content = "") {
        auto path = dir / name;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << content.substr(0, static_cast<std::size_t>(size));
        }
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        return path;
    }

    // Runs background jobs and the run loop until neither has anything left.
    void settle() {
        while (background.pendingCount() > 0 || runLoop.pendingTaskCount() > 0) {
            background.runPending();
            runLoop.runUntilIdle();
        }
    }

    std::shared_ptr<BugReporter> makeReporter(ReportSettings settings = {}) {
        return BugReporter::create({runLoop, background, defaults, environment, http, pasteboard}, settings);
    }

    // A service that answers every request well: token replies name /put/<n> on storage and the
    // pathname reports/<n>/<filename>; uploads and the report get 200.
    void serveEverything() {
        http.server = [this](const HttpRequest& r) -> HttpResult {
            if (r.url.find("/api/upload-token") != std::string::npos) {
                auto body = nlohmann::json::parse(r.body);
                ++tokens;
                return HttpReply{200,
                                 {},
                                 nlohmann::json{{"presignedUrl", presignedUrl(tokens)},
                                                {"pathname", "reports/" + std::to_string(tokens) + "/" +
                                                                 body["filename"].get<std::string>()}}
                                     .dump()};
            }
            return HttpReply{200, {}, "{}"};
        };
    }
    static std::string presignedUrl(int n) {
        return "https://storage.example/put/" + std::to_string(n) + "?X-Signature=SECRET" + std::to_string(n);
    }

    // Requests whose address contains `part`.
    std::vector<HttpRequest> requestsTo(const std::string& part) const {
        std::vector<HttpRequest> found;
        for (const auto& r : http.requests)
            if (r.url.find(part) != std::string::npos) found.push_back(r);
        return found;
    }

    std::string failureText() const {
        const auto& o = reporter->outcome();
        return o && o->kind == BugReporter::Outcome::Kind::failed ? o->text : "(no failure)";
    }

    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qc-report-" + newUuid());
    SimRunLoop runLoop;
    SimBackground background{runLoop};
    SimDefaults defaults;
    SimEnvironment environment;
    SimHttp http{runLoop};
    SimPasteboard pasteboard;
    std::shared_ptr<BugReporter> reporter = makeReporter();
    int tokens = 0;
};

} // namespace qc
