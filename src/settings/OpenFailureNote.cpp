/*
 * Turns the workspace's report of a failed open into a line that can be dismissed. The report
 * arrives as a string through the openFailed signal and is held in failed_; body() shows the line
 * while failed_ has a value, and headline() picks its wording from how the string begins. The
 * signal is connected from onAppear to onDisappear, so a failure outside that span is not recorded
 * here.
 */
#include "settings/OpenFailureNote.h"

#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cctype>

namespace qc {

namespace {

bool startsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

} // namespace

OpenFailureNote::OpenFailureNote() : OpenFailureNote(Services::current().platform().workspace) {}

OpenFailureNote::OpenFailureNote(Workspace& workspace) : workspace_(workspace) {}

std::string OpenFailureNote::headline(const std::string& what) {
    if (startsWithIgnoringCase(what, "http:") || startsWithIgnoringCase(what, "https:"))
        return "No browser opened the page. Its address:";
    if (startsWithIgnoringCase(what, "file:") || what.starts_with('/'))
        return "No file manager opened the folder:";
    return "No application opened this address:";
}

void OpenFailureNote::onAppear() {
    // A later failure replaces the one on show; there is no queue.
    listening_ = workspace_.openFailed.connect(
        [this](const std::string& what) { setState(failed_, std::optional<std::string>(what)); });
}

void OpenFailureNote::onDisappear() {
    listening_.disconnect();
    // Cleared so that the note starts empty the next time it appears.
    failed_ = std::nullopt;
}

Node OpenFailureNote::body() {
    return When(failed_.has_value(), [this] {
        Node dismiss = Button(Image("xmark").font(10, Weight::semibold).foreground(Color::secondary),
                              [this] { setState(failed_, std::optional<std::string>()); })
                           .buttonStyle(ButtonStyle::plain)
                           .help("Dismiss")
                           .accessibilityLabel("Dismiss");
        Node text = VStack(
            2,
            {Text(headline(*failed_)).font(11.5, Weight::medium),
             Text(*failed_).font(11).foreground(Color::secondary).textSelection().fixedSize(false, true)},
            HAlign::leading);
        Node line = HStack(9,
                           {Image("exclamationmark.triangle.fill").font(12).foreground(Color::orange),
                            std::move(text), Spacer(), std::move(dismiss)},
                           VAlign::center);
        line.padding(EdgeInsets{8, 12, 8, 12})
            .frame(Frame{.maxWidth = kInfinity, .alignment = Alignment::leading})
            .background(Color::orange.opacity(0.1));
        return line;
    });
}

} // namespace qc
