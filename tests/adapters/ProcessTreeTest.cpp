#include "adapters/pulse/ProcessTree.h"

#include "DefaultsFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qc {
namespace {

// A fake /proc: each process with its stat line and, unless left out, an exe link to its program.
class FakeProc : public ::testing::Test {
protected:
    void process(int pid, int ppid, const std::string& comm, const std::string& exe) {
        const fs::path dir = folder.path() / std::to_string(pid);
        fs::create_directories(dir);
        std::ofstream(dir / "stat") << pid << " (" << comm << ") S " << ppid << " " << pid << " 0 0 -1\n";
        if (!exe.empty()) fs::create_symlink(exe, dir / "exe");
    }
    ProcessTree tree() const { return ProcessTree(folder.path().string()); }

    TempFolder folder;
};

TEST_F(FakeProc, ReadsParentsAndProgramNames) {
    process(77, 9, "Web Content) S 5 (x", "");
    process(78, 1, "firefox", "/usr/lib/firefox/firefox (deleted)");
    process(79, 1, "pacat", "/usr/bin/pacat");
    auto t = tree();
    // The command name may hold spaces and parentheses: the fields after it start at the last ')'.
    EXPECT_EQ(t.parent(77), 9);
    EXPECT_EQ(t.program(77), "Web Content) S 5 (x");
    // A program updated on disk while it runs keeps its name.
    EXPECT_EQ(t.program(78), "firefox");
    EXPECT_EQ(t.program(79), "pacat");
    EXPECT_EQ(t.parent(4242), std::nullopt);
    EXPECT_EQ(t.program(4242), std::nullopt);
}

TEST_F(FakeProc, AHelperProcessCountsAsItsApplication) {
    process(50, 1, "gnome-shell", "/usr/bin/gnome-shell");
    process(100, 50, "chrome", "/opt/google/chrome/chrome");
    process(120, 100, "chrome", "/opt/google/chrome/chrome"); // zygote
    process(130, 120, "chrome", "/opt/google/chrome/chrome"); // audio service under the zygote
    process(200, 50, "epiphany", "/usr/bin/epiphany");
    process(210, 200, "WebKitWebProces", "/usr/lib/webkit2gtk-4.1/WebKitWebProcess");
    process(220, 200, "bwrap", "/usr/bin/bwrap"); // a sandboxed content process
    process(221, 220, "WebKitWebProces", "/usr/lib/webkit2gtk-4.1/WebKitWebProcess");
    process(300, 50, "zoom", "/opt/zoom/zoom");
    process(400, 300, "pacat", "/usr/bin/pacat");
    process(600, 601, "looped", "/usr/bin/looped");
    process(601, 600, "looped", "/usr/bin/looped");
    auto t = tree();

    struct Case {
        const char* name;
        std::int32_t pid;
        std::string reported;
        std::optional<std::int32_t> ownerPid; // absent: any of the loop's processes
        std::string program;
    };
    const std::vector<Case> cases{
        {"a browser's helper two levels down", 130, "chrome", 100, "chrome"},
        {"a known helper program of another name", 210, "WebKitWebProcess", 200, "epiphany"},
        {"a known helper in a sandbox", 221, "WebKitWebProcess", 200, "epiphany"},
        {"an application of its own", 300, "zoom", 300, "zoom"},
        {"a child of another program is its own application", 400, "pacat", 400, "pacat"},
        {"a name the process does not run is taken as given, not walked", 400, "zoom", 400, "zoom"},
        {"a process that has ended", 999, "chrome", 999, "chrome"},
        {"a damaged tree that loops ends", 600, "looped", std::nullopt, "looped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OwningProcess owner = t.owner(c.pid, c.reported);
        EXPECT_EQ(owner.program, c.program);
        if (c.ownerPid) {
            EXPECT_EQ(owner.pid, *c.ownerPid);
        }
    }
}

} // namespace
} // namespace qc
