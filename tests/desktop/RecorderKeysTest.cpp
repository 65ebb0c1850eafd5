// The hot-key recorder on a virtual X server the suite starts, hearing keys through this process's Qt
// application as the settings window does: every key it takes is shown by its name, in words, as this
// desktop writes keys. Keys are pressed through the server with xdotool (by keysym name, or by key code
// where a number is given).
#include "ProgramOnDisplay.h"
#include "QtOnVirtualDisplay.h"
#include "XDisplayTools.h"

#include "adapters/qt/QtLocalKeyMonitor.h"
#include "kit/SimHost.h"
#include "platform/KeyText.h"
#include "platform/sim/SimRunLoop.h"
#include "settings/HotkeyRecorder.h"

#include <QGuiApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace qc::test {
namespace {

using namespace std::chrono_literals;

class RecorderKeys : public QtOnVirtualDisplay {
protected:
    static void SetUpTestSuite() { startDisplayAndApplication("qc-recorder-keys-"); }

    void SetUp() override {
        QtOnVirtualDisplay::SetUp();
        if (IsSkipped()) return;
        if (onPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
        // Made here: without a display there is no application to make it in.
        window = std::make_unique<QWidget>();
        window->resize(300, 100);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(xdotoolOn(screen->display(), {"windowfocus", "--sync", std::to_string(window->winId())}));
        ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusObject() != nullptr; }, pump));
        host.show(recorder);
    }

    // Starts recording with a click on the key cap, presses keys, and waits until the recorder has
    // taken them or refused them.
    void record(const std::string& keys) {
        applied.reset();
        const Node* cap =
            host.inspector().find(Query::help("Click, then press the key combination you want"));
        ASSERT_TRUE(cap);
        ASSERT_TRUE(host.inspector().tap(*cap));
        runLoop.runUntilIdle();
        ASSERT_TRUE(recorder.recording());
        ASSERT_TRUE(xdotoolOn(screen->display(), {"key", keys}));
        ASSERT_TRUE(waitFor([&] { return applied.has_value() || recorder.error().has_value(); }, pump));
        recorder.stop();
        runLoop.runUntilIdle();
    }

    std::unique_ptr<QWidget> window;
    QtLocalKeyMonitor monitor;
    SimRunLoop runLoop;
    SimHost host{runLoop};
    RecorderGroup group;
    // What the recorder handed over, in this desktop's words.
    std::optional<std::string> applied;
    HotkeyRecorder recorder{"Toggle Privacy Mode",
                            "\u2318\u21E7P",
                            [this](int, int, std::string display) -> std::optional<std::string> {
                                applied = KeyText::combination(display, KeyNames::words);
                                return std::nullopt;
                            },
                            std::nullopt,
                            group,
                            monitor,
                            KeyNames::words};
};

TEST_F(RecorderKeys, EveryKeyIsShownByItsName) {
    struct Case {
        const char* keys;
        const char* shown;
    };
    // Keys the server's keyboard map has: a keysym it lacks is mapped for the moment by xdotool, and
    // Qt may read the key before it has the new map.
    const std::vector<Case> cases{
        // The usual keyboard map names the keyboard's F13 XF86Tools; the key is F13 all the same.
        {"ctrl+191", "Ctrl+F13"},
        {"ctrl+KP_Add", "Ctrl+Num +"},
        // The keypad's 5, with the number lock off (as the server starts).
        {"ctrl+84", "Ctrl+Num 5"},
        {"ctrl+Insert", "Ctrl+Insert"},
        {"ctrl+Home", "Ctrl+Home"},
        // With Control the Pause key is Break, as the keyboard map says.
        {"alt+Pause", "Alt+Pause"},
        {"ctrl+XF86AudioPlay", "Ctrl+Media Play"},
        {"alt+XF86AudioRaiseVolume", "Alt+Volume Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_NO_FATAL_FAILURE(record(c.keys));
        EXPECT_EQ(applied, c.shown) << recorder.error().value_or("");
    }
}

TEST_F(RecorderKeys, AFunctionKeyAloneIsRefusedInWordsThatFitIt) {
    for (const char* key : {"191", "192"}) { // the keyboard's F13 and F14
        SCOPED_TRACE(key);
        ASSERT_NO_FATAL_FAILURE(record(key));
        EXPECT_FALSE(applied);
        EXPECT_EQ(recorder.error(), HotkeyRecorder::kFunctionKeyMessage);
    }
    ASSERT_NO_FATAL_FAILURE(record("p"));
    EXPECT_EQ(recorder.error(), HotkeyRecorder::kModifierMessage) << "a letter would fire while typing";
}

} // namespace
} // namespace qc::test
