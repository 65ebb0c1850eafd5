#include "adapters/posix/LinuxCameras.h"

#include "adapters/posix/DeviceHolders.h"

#include "DefaultsFiles.h"
#include "platform/sim/SimPorts.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace qc {
namespace {

// A fake /sys, /proc and /dev: video devices by name, processes by number with descriptors that link
// where the test says. The walks over /proc run when the test runs the background's jobs.
class CameraTree : public ::testing::Test {
protected:
    fs::path sys() const { return folder.path() / "sys"; }
    fs::path proc() const { return folder.path() / "proc"; }
    fs::path dev() const { return folder.path() / "dev"; }

    LinuxCameras cameras() {
        return LinuxCameras(background, sys().string(), proc().string(), dev().string());
    }

    // What a read says once the walk it started has finished: the answer of the next pass.
    std::optional<bool> settled(LinuxCameras& reader, CameraId device) {
        reader.isRunningSomewhere(device);
        background.runPending();
        return reader.isRunningSomewhere(device);
    }

    void device(const std::string& name) {
        fs::create_directories(sys() / "class" / "video4linux" / name);
        fs::create_directories(dev());
        std::ofstream(dev() / name).put('\n');
    }
    // A process of this user with descriptors linking to the given targets (paths under the fake /dev
    // when they name a node there).
    fs::path process(int pid, const std::vector<std::string>& targets) {
        const fs::path fd = proc() / std::to_string(pid) / "fd";
        fs::create_directories(fd);
        int number = 0;
        for (const auto& target : targets)
            fs::create_symlink(target.starts_with("/") ? fs::path(target) : dev() / target,
                               fd / std::to_string(number++));
        return fd;
    }

    SimRunLoop runLoop;
    SimBackground background{runLoop};
    TempFolder folder;
};

TEST_F(CameraTree, ListsVideoNodesAsDevicesNumberedFromOne) {
    // No video4linux class at all: no camera, which is a plain answer rather than a failed read.
    EXPECT_EQ(cameras().deviceCount(), 0u);
    EXPECT_EQ(cameras().fillDevices(4), std::vector<CameraId>{});

    device("video2");
    device("video0");
    device("v4l-subdev0"); // another kind of node of the same class, not a camera
    auto reader = cameras();
    EXPECT_EQ(reader.deviceCount(), 2u);
    EXPECT_EQ(reader.fillDevices(2), (std::vector<CameraId>{1, 3}));
    // Room for fewer than are there (a device was plugged in after the count): only that many.
    EXPECT_EQ(reader.fillDevices(1), (std::vector<CameraId>{1}));
}

TEST_F(CameraTree, ADeviceRunsWhileAProcessOfThisUserHoldsItOpen) {
    device("video0");
    device("video1");
    process(100, {"/dev/null", "video1"});
    process(200, {"/dev/null"});
    auto reader = cameras();

    struct Case {
        const char* name;
        CameraId device;
        std::optional<bool> running;
    };
    const std::vector<Case> cases{
        {"idle: no descriptor links to it", 1, false},
        {"held open by process 100", 2, true},
        {"no such device", 7, std::nullopt},
        {"identifier 0 names no device", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settled(reader, c.device), c.running);
    }

    // The holder closes it: idle again once a walk has looked again.
    fs::remove(proc() / "100" / "fd" / "1");
    EXPECT_EQ(settled(reader, 2), false);
}

TEST_F(CameraTree, ProcessesThatCannotBeReadArePassedOver) {
    device("video0");
    // Its descriptor folder cannot be opened (it ended meanwhile, or hides its descriptors).
    const fs::path hidden = proc() / "300" / "fd";
    fs::create_directories(hidden.parent_path());
    std::ofstream(hidden).put('\n');
    // A descriptor that is no link.
    const fs::path odd = process(301, {});
    std::ofstream(odd / "0").put('\n');
    auto reader = cameras();
    EXPECT_EQ(settled(reader, 1), false);

    // A readable holder beside them is still found.
    process(302, {"video0"});
    EXPECT_EQ(settled(reader, 1), true);

    // No process table at all: the answer is unknown, not idle.
    fs::remove_all(proc());
    EXPECT_EQ(settled(reader, 1), std::nullopt);
}

TEST_F(CameraTree, ThisProcessHoldingADeviceIsSeenInTheRealProcessTable) {
    device("video0");
    // The kernel names an open file by its full path without links, as a device node is named.
    const fs::path devices = fs::canonical(dev());
    LinuxCameras reader(background, sys().string(), "/proc", devices.string());
    EXPECT_EQ(settled(reader, 1), false);
    const int fd = ::open((devices / "video0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(settled(reader, 1), true);
    ::close(fd);
    EXPECT_EQ(settled(reader, 1), false);
}

TEST_F(CameraTree, OtherUsersProcessesAreNotLookedAt) {
    device("video0");
    const fs::path fd = process(400, {"video0"});
    // Only a privileged run can give a folder away; elsewhere this case cannot be built.
    const uid_t other = ::getuid() + 1000;
    if (::chown(fd.parent_path().c_str(), other, other) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here";
    auto reader = cameras();
    EXPECT_EQ(settled(reader, 1), false);
}

TEST_F(CameraTree, OneWalkPerPassAnswersForEveryDeviceAndNeverRunsOnTheCallersThread) {
    device("video0");
    device("video1");
    device("video2");
    process(100, {"/dev/null", "video0"});
    process(200, {"video2", "video0"});
    auto reader = cameras();
    const auto pass = [&] {
        std::vector<std::optional<bool>> answers;
        for (CameraId device : {1, 2, 3})
            answers.push_back(reader.isRunningSomewhere(device));
        return answers;
    };
    using Answers = std::vector<std::optional<bool>>;

    // The first pass knows nothing yet: the walk it started has not run, and the pass did not wait.
    EXPECT_EQ(pass(), Answers(3, std::nullopt));
    EXPECT_EQ(background.pendingCount(), 1u);
    // Another pass while that walk is under way starts no second one.
    pass();
    EXPECT_EQ(background.pendingCount(), 1u);

    background.runPending();
    EXPECT_EQ(pass(), (Answers{true, false, true}));
    EXPECT_EQ(background.pendingCount(), 1u);

    // What changes is seen by the pass after the next walk.
    fs::remove(proc() / "200" / "fd" / "0");
    process(300, {"video1"});
    background.runPending();
    EXPECT_EQ(pass(), (Answers{true, true, false}));
}

TEST_F(CameraTree, AWalkOutlivingItsCamerasStopsAndTouchesNothingOfThem) {
    device("video0");
    process(100, {"video0"});
    const std::string node = (dev() / "video0").string();
    EXPECT_EQ(findHolders(proc().string(), {node}, ::getuid()), std::vector<bool>{true});
    const std::atomic<bool> stopped{true};
    EXPECT_EQ(findHolders(proc().string(), {node}, ::getuid(), &stopped), std::nullopt);

    // The program quits while a walk waits for a worker: the walk runs later, alone.
    {
        auto reader = cameras();
        reader.isRunningSomewhere(1);
        ASSERT_EQ(background.pendingCount(), 1u);
    }
    background.runPending();
}

} // namespace
} // namespace qc
