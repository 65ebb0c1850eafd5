// What the settings window says when something it was asked to open did not open.
#include "SettingsFixture.h"

#include "settings/OpenFailureNote.h"

#include <string>
#include <vector>

namespace qc::test {

TEST(OpenFailureNoteText, SaysWhatDidNotOpenByItsKind) {
    struct Case {
        const char* what;
        const char* headline;
    };
    const std::vector<Case> cases{
        {"https://brookvane.app/apps.html", "No browser opened the page. Its address:"},
        {"HTTP://example.com", "No browser opened the page. Its address:"},
        {"file:///home/u/.config/autostart", "No file manager opened the folder:"},
        {"/home/u/.local/share/quietcurtain/shortcuts", "No file manager opened the folder:"},
        {"shortcuts://", "No application opened this address:"},
        {"httpx:whatever", "No application opened this address:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenFailureNote::headline(c.what), c.headline);
    }
}

namespace {

class OpenFailureTest : public SettingsTest {
protected:
    // The note's texts, in the order shown.
    std::vector<std::string> note() const {
        std::vector<std::string> texts;
        for (const auto& t : in().texts()) {
            // The note is recognised by the shape of its texts: a headline begins with "No ", an
            // address contains "://" and a folder path begins with a slash. Another text of that
            // shape in the pane would be collected too, so the checks for an empty note rely on
            // the pane having none.
            if (t.starts_with("No ") || t.find("://") != std::string::npos || t.starts_with('/'))
                texts.push_back(t);
        }
        return texts;
    }
};

TEST_F(OpenFailureTest, AButtonThatOpensNothingSaysSoOnceWithWhatItTriedToOpen) {
    // Nothing on this desktop opens the Shortcuts address.
    sim.workspace.refusedSchemes.insert("shortcuts");
    ShortcutsTool tool;
    tool.made.clear();
    tool.install(sim);
    state.pendingSettingsTab = "General";
    show();
    EXPECT_TRUE(note().empty());

    ASSERT_TRUE(in().tap(Query::text("Open Shortcuts")));
    settle();
    EXPECT_EQ(note(), (std::vector<std::string>{"No application opened this address:", "shortcuts://"}));

    // A page whose browser gave up after the request: its address can be selected and copied.
    sim.workspace.openFailed.emit("https://brookvane.app/apps.html");
    settle();
    EXPECT_EQ(note(), (std::vector<std::string>{"No browser opened the page. Its address:",
                                                "https://brookvane.app/apps.html"}))
        << "one message, the last";
    const Node* address = in().find(Query::text("https://brookvane.app/apps.html"));
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->props.textSelectable);

    ASSERT_TRUE(in().tap(Query::label("Dismiss")));
    settle();
    EXPECT_TRUE(note().empty());
}

TEST_F(OpenFailureTest, TheMessageStaysWithItsPaneAndGoesWithTheWindow) {
    state.pendingSettingsTab = "More Apps";
    show();
    sim.workspace.openFailed.emit("https://brookvane.app/apps.html");
    settle();
    EXPECT_EQ(note().size(), 2u) << "shown under the More Apps page as under any pane";

    host.hide();
    show();
    EXPECT_TRUE(note().empty()) << "a window shown again starts without it";
    host.hide();
    // This failure falls between hiding and showing, so a listener that outlived the window, or a
    // message kept for later, would bring the note back at the next show().
    sim.workspace.openFailed.emit("https://brookvane.app/apps.html");
    show();
    EXPECT_TRUE(note().empty()) << "nothing is heard while the window is away";
}

} // namespace
} // namespace qc::test
