#include "app/desktop/DesktopPlatform.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qc {
namespace {

namespace fs = std::filesystem;

// Runs the Qt event loop until idle-ish: what the program posted gets its turn.
void spin() {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(DesktopPlatform, TheProgramStartsOnATemporaryConfigFolderAndKeepsWhatItWrote) {
    const fs::path folder = fs::temp_directory_path() / ("qc-desktop-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        DesktopPlatform desktop(folder.string());
        Services services(desktop.platform());
        Composition::registerServices(services);
        Composition::launch(services);
        auto& state = AppState::shared();
        state.toggleMasterState();
        spin();
        EXPECT_TRUE(state.isPrivacyActive());
        state.toggleMasterState();
        spin();
        EXPECT_EQ(PrivacyHistory::shared().sessions().size(), 1u);
    }
    std::ifstream in(folder / "defaults.json");
    ASSERT_TRUE(in.good()) << "the defaults file was written";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("offeredDefaultBlurRules"), std::string::npos);
    EXPECT_NE(text.str().find("privacySessions"), std::string::npos);

    // A second start on the same folder reads what the first wrote.
    {
        DesktopPlatform desktop(folder.string());
        Services services(desktop.platform());
        Composition::registerServices(services);
        Composition::launch(services);
        EXPECT_EQ(PrivacyHistory::shared().sessions().size(), 1u);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace qc
