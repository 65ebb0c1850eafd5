// The sound server's adapter module: the program loads it, and the server's client library with it, only
// with the first read of the audio hardware; where it cannot be loaded, one line says so and every read
// fails, as without a sound server.
#include "app/desktop/SoundServerAudio.h"
#include "app/desktop/DesktopPlatform.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace qc {
namespace {

namespace fs = std::filesystem;

// A server address where none answers, so that no test talks to the desktop's own.
constexpr const char* kNoServer = "unix:/nonexistent/quietcurtain/native";

// By its file's path, or a library's own name (its soname).
bool loadedInProcess(const std::string& library) {
    return ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

// Every read the detection makes, each absent.
void expectEveryReadFails(AudioHardware& audio) {
    EXPECT_EQ(audio.objectCount(AudioObjectList::processes), std::nullopt);
    EXPECT_EQ(audio.fillObjects(AudioObjectList::devices, 4), std::nullopt);
    EXPECT_EQ(audio.isRunningInput(1), std::nullopt);
    EXPECT_EQ(audio.isRunningOutput(1), std::nullopt);
    EXPECT_EQ(audio.bundleId(1), std::nullopt);
    EXPECT_EQ(audio.processId(1), std::nullopt);
    EXPECT_EQ(audio.isRunningSomewhere(1), std::nullopt);
    EXPECT_EQ(audio.streamChannels(1, AudioScope::input), std::nullopt);
}

TEST(SoundServerAudio, TheProgramLoadsTheServersClientLibraryOnlyWithTheFirstRead) {
    const fs::path folder = fs::temp_directory_path() / ("qc-audio-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("PULSE_SERVER", kNoServer, 1);
    const std::string module = SoundServerAudio::programModule();
    ASSERT_FALSE(module.empty());
    {
        DesktopPlatform desktop(folder.string());
        EXPECT_FALSE(loadedInProcess("libpulse.so.0")) << "the program links the sound server's client";
        EXPECT_FALSE(loadedInProcess(module));

        // No server answers here: the read fails, as it does until a server has been heard from.
        EXPECT_EQ(desktop.platform().audioHardware.objectCount(AudioObjectList::devices), std::nullopt);
        EXPECT_TRUE(loadedInProcess(module));
        EXPECT_TRUE(loadedInProcess("libpulse.so.0"));
    }
    ::unsetenv("PULSE_SERVER");
    fs::remove_all(folder);
}

TEST(SoundServerAudio, AModuleThatCannotBeLoadedIsSaidOnceAndEveryReadFails) {
    const fs::path folder = fs::temp_directory_path() / ("qc-audio-missing-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string notALibrary = (folder / "libquietcurtain-audio.so").string();
    std::ofstream(notALibrary) << "not a library";

    struct Case {
        const char* name;
        std::string path;
        std::string reason; // what the message gives as the reason
    };
    const Case cases[] = {
        {"the module is missing", (folder / "missing" / "libquietcurtain-audio.so").string(),
         (folder / "missing" / "libquietcurtain-audio.so").string()},
        {"the module is no library", notALibrary, notALibrary},
        {"the build made none", "", "not built"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundServerAudio audio(c.path, kNoServer);
        testing::internal::CaptureStderr();
        expectEveryReadFails(audio);
        expectEveryReadFails(audio);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(audio.loaded());
        const std::string message = "quietcurtain: the sound server's module could not be loaded (";
        ASSERT_NE(said.find(message), std::string::npos) << said;
        EXPECT_EQ(said.find(message, said.find(message) + 1), std::string::npos) << "said once: " << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(said.find("audio is not available"), std::string::npos) << said;
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace qc
