/*
 * Checks that asking for an application's location looks its identifier up in the table given to
 * the constructor and creates the folder found there. All of it happens below a temporary root
 * that carries the process id, so that runs side by side do not meet.
 */
#include "adapters/qt/QtWorkspace.h"
#include "platform/sim/SimProcesses.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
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

    // Whatever the umask: every folder made on the way is the user's alone.
    const mode_t umask = ::umask(0);
    // At zero the umask takes no permission bits away, so owner-only folders must come from the
    // adapter itself. The old mask returns right after, since it applies to the whole process.
    const auto location = workspace.applicationLocation("com.apple.shortcuts");
    ::umask(umask);
    EXPECT_EQ(location, actions.string());
    EXPECT_TRUE(fs::is_directory(actions));
    for (const fs::path& made : {root, root / "quietcurtain", actions}) {
        SCOPED_TRACE(made.string());
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_EQ(workspace.applicationLocation("com.example.nowhere"), std::nullopt) << "no folder known";
    EXPECT_EQ(workspace.applicationLocation("com.apple.Safari"), std::nullopt);
    EXPECT_FALSE(workspace.openApplication((root / "elsewhere").string())) << "only a served folder opens";
    fs::remove_all(root);
}

} // namespace
} // namespace qc
