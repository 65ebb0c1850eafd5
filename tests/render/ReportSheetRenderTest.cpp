/*
 * Draws the bug report sheet in its different states, saves a picture of each and checks its size
 * and the room its texts get. Each test describes a state in a callback, and draw() runs that
 * callback once per appearance on a new view and host before it lays out and measures. The
 * simulated platform belongs to the fixture and is shared by all draws of a test, so requests
 * begun in one draw are still there after it. The run loop has to be run until idle after a change
 * before the widgets or the inspector reflect it.
 */
#include "RenderFixture.h"

#include "adapters/qt/ControlWidgets.h"
#include "adapters/qt/SpinnerWidget.h"
#include "adapters/qt/TextWidget.h"
#include "platform/sim/SimPlatform.h"
#include "report/BugReportView.h"
#include "report/Uuid.h"

#include <QImage>
#include <QScrollBar>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace qc::test {
namespace {

// The report sheet on a simulated desktop, drawn by the Qt host in either appearance.
class ReportSheetRender : public ::testing::Test {
protected:
    // The directory must exist before file() is called, as opening a stream for writing doesn't
    // create missing directories.
    ReportSheetRender() { std::filesystem::create_directories(dir); }
    // The overload taking an error code is used so that a failed removal can't throw out of the
    // destructor; the result is ignored on purpose.
    ~ReportSheetRender() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Makes an attachment of an exact size without writing its bytes: the stream creates or
    // empties the file and is closed, then resize_file extends it with zeros. The file must exist
    // first, or resize_file throws. Since draw() runs its callback twice, the same name is made
    // twice, and the second call simply starts over.
    std::filesystem::path file(const std::string& name, std::int64_t size) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc).close();
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        return path;
    }

    // Draws the sheet after `prepare` set it up, saves it as report-<name>-<appearance>.png and checks
    // that it keeps its size and that every text shown has the room it needs.
    void draw(const std::string& name, const std::function<void(BugReportView&, QtHost&)>& prepare,
              bool scrolledToEnd = false) {
        // View and host are new in each round, so nothing the callback did for light carries over
        // to dark except what lives in sim or on disk.
        for (Appearance appearance : {Appearance::light, Appearance::dark}) {
            const std::string file =
                "report-" + name + (appearance == Appearance::light ? "-light" : "-dark") + ".png";
            SCOPED_TRACE(file);
            BugReportView view(sim.platform(), [] {});
            QtHost host(sim.runLoop, appearance);
            host.show(view);
            // Runs with the sheet already shown, so the callback can work through the host's
            // inspector. Changes it leaves pending are settled by the run just after, which is why
            // callbacks may end without one of their own.
            prepare(view, host);
            sim.runLoop.runUntilIdle();
            QWidget& window = *host.widget();
            if (scrolledToEnd) {
                grabWidget(window, 480); // laid out, so that the scroll area knows how far it goes
                for (ScrollWidget* scroll : widgetsOf<ScrollWidget>(window)) {
                    if (scroll->axis() == Axis::vertical)
                        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                }
            }
            // Scale 2 doubles the pixels of the picture only; the window itself is still expected
            // at 480 by 680.
            const QImage image = grabWidget(window, 480, 2);
            EXPECT_TRUE(image.save(QString::fromStdString(outputPath(file))));
            EXPECT_EQ(window.width(), 480);
            EXPECT_EQ(window.height(), 680);
            for (TextWidget* text : widgetsOf<TextWidget>(window)) {
                if (!text->isVisibleTo(&window)) continue;
                SCOPED_TRACE(text->text().toStdString());
                const int needed = text->hasHeightForWidth() ? text->heightForWidth(text->width())
                                                             : text->sizeHint().height();
                EXPECT_GE(text->height(), needed);
            }
            host.hide();
        }
    }

    // The unique name keeps tests that run at the same time out of each other's files and lets the
    // destructor remove the whole directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qc-sheet-render-" + newUuid());
    SimPlatform sim;
};

TEST_F(ReportSheetRender, EmptyForm) {
    draw("empty", [](BugReportView&, QtHost&) {});
}

TEST_F(ReportSheetRender, FilledWithAttachmentsAndTheDetailsOpen) {
    draw("filled", [this](BugReportView& view, QtHost& host) {
        BugReporter& reporter = view.reporter();
        reporter.description =
            "The window masks stay after Privacy Mode turns off.\nSteps: arm, share, disarm.";
        reporter.email = "me@example";
        reporter.addAttachments({file("masks-left-behind.png", 2'400'000), file("console-log.zip", 310'000)});
        sim.runLoop.runUntilIdle();
        // An ASSERT in a callback leaves only the callback. The failure is recorded, but draw()
        // goes on and still saves the picture.
        ASSERT_TRUE(host.inspector().toggle(Query::label("Show what will be sent")));
        sim.runLoop.runUntilIdle();
        // The preview's long lines scroll sideways rather than widen the sheet.
        auto scrolls = widgetsOf<ScrollWidget>(*host.widget());
        // Looks for at least one horizontal scroller among those in the window; the sheet's
        // vertical ones don't count.
        bool sideways = false;
        for (ScrollWidget* scroll : scrolls)
            sideways = sideways || scroll->axis() == Axis::horizontal;
        EXPECT_TRUE(sideways);
    });
    // The same, scrolled down to the open details.
    draw(
        "details",
        [this](BugReportView& view, QtHost& host) {
            view.reporter().description = "The window masks stay after Privacy Mode turns off.";
            view.reporter().addAttachments(
                {file("masks-left-behind.png", 2'400'000), file("console-log.zip", 310'000)});
            sim.runLoop.runUntilIdle();
            ASSERT_TRUE(host.inspector().toggle(Query::label("Show what will be sent")));
        },
        true);
}

// The first draw stays in the sending state because the simulated HTTP service holds each request
// until it is answered. The banners after it need no request: the outcome is set directly on the
// reporter, and the sheet is drawn scrolled to its end.
TEST_F(ReportSheetRender, SendingAndTheOutcomeBanners) {
    draw("sending", [this](BugReportView& view, QtHost& host) {
        view.reporter().description = "It froze";
        sim.runLoop.runUntilIdle();
        ASSERT_TRUE(host.inspector().tap(Query::text("Send Report")));
        sim.runLoop.runUntilIdle();
        // Checked while the request is still unanswered; exactly one spinner may show for it.
        EXPECT_EQ(widgetsOf<SpinnerWidget>(*host.widget()).size(), 1u);
    });
    // Answer the sends drawn above, so that none is left waiting.
    while (sim.http.answer(HttpReply{500, {}, ""}))
        sim.runLoop.runUntilIdle();
    draw(
        "failed",
        [](BugReportView& view, QtHost&) {
            view.reporter().description = "It froze";
            view.reporter().outcome = BugReporter::Outcome::failed(
                "Couldn't upload masks-left-behind.png — it has changed since you added it and would put "
                "attachments over 15MB. Remove it or try again.");
        },
        true);
    draw(
        "sent",
        [](BugReportView& view, QtHost&) {
            view.reporter().description = "It froze";
            view.reporter().outcome = BugReporter::Outcome::sent();
        },
        true);
    draw(
        "copied",
        [](BugReportView& view, QtHost&) { view.reporter().outcome = BugReporter::Outcome::copied(); }, true);
}

} // namespace
} // namespace qc::test
