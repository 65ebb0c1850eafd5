#include "adapters/qt/QtWorkspace.h"
#include "platform/sim/SimProcesses.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace qc {
namespace {

namespace fs = std::filesystem;

TEST(QtWorkspace, AnApplicationServedByAFolderIsThatFolderMadeForItsOwnerOnly) {
    const fs::path root = fs::temp_directory_path() / ("qc-workspace-" + std::to_string(::getpid()));
    const fs::path actions = root / "quietcurtain" / "shortcuts";
    SimRunLoop runLoop;
    SimProcesses processes(runLoop);
    QtWorkspace workspace(processes,
                          {{"com.apple.shortcuts", actions.string()}, {"com.example.nowhere", ""}});

    EXPECT_EQ(workspace.applicationLocation("com.apple.shortcuts"), actions.string());
    EXPECT_TRUE(fs::is_directory(actions));
    EXPECT_EQ(fs::status(actions).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(workspace.applicationLocation("com.example.nowhere"), std::nullopt) << "no folder known";
    EXPECT_EQ(workspace.applicationLocation("com.apple.Safari"), std::nullopt);
    EXPECT_FALSE(workspace.openApplication((root / "elsewhere").string())) << "only a served folder opens";
    fs::remove_all(root);
}

} // namespace
} // namespace qc
