#pragma once

#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "platform/sim/SimPlatform.h"
#include "report/BugReportView.h"
#include "report/Uuid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qc::test {

// The report sheet shown on a fresh simulated desktop, with a scratch folder for files to attach.
class ReportSheetTest : public ::testing::Test {
protected:
    ReportSheetTest() {
        std::filesystem::create_directories(dir);
        host.show(view);
    }
    ~ReportSheetTest() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    Inspector in() const { return host.inspector(); }
    // Runs background jobs and the run loop (the sheet's next evaluation included) until both are idle.
    void settle() {
        do {
            sim.background.runPending();
            sim.runLoop.runUntilIdle();
        } while (sim.background.pendingCount() > 0 || sim.runLoop.pendingTaskCount() > 0);
    }
    // A file of `size` bytes (sparse, so 15 MiB costs nothing).
    std::filesystem::path file(const std::string& name, std::int64_t size) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc).close();
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        return path;
    }
    // Picks files in the open panel through the sheet's add button.
    void attach(std::vector<std::filesystem::path> paths) {
        sim.openPanel.answers.emplace_back(std::move(paths));
        ASSERT_TRUE(in().tap(Query::text("Add Screenshots or Zip…")));
        settle();
    }
    void describe(const std::string& text) {
        ASSERT_TRUE(in().type(Query::kind(NodeKind::textEditor), text));
        settle();
    }
    bool sendDisabled() const { return in().isDisabled(Query::text("Send Report")); }
    bool shows(const std::string& text) const { return in().find(Query::text(text)) != nullptr; }

    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qc-sheet-" + newUuid());
    SimPlatform sim;
    int dismissals = 0;
    BugReportView view{sim.platform(), [this] { ++dismissals; }};
    SimHost host{sim.runLoop};
};

} // namespace qc::test
