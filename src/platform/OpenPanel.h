#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// A kind of file an open panel offers: its name and the file name extensions (without the dot) that
// make it.
struct FileType {
    std::string name;
    std::vector<std::string> extensions;
    bool operator==(const FileType&) const = default;
};

// What the user is asked to choose in an open panel.
struct FileChoice {
    bool allowsMultipleSelection = true;
    bool canChooseDirectories = false;
    bool canChooseFiles = true;
    // Only files of these kinds can be chosen; empty lets any file through.
    std::vector<FileType> allowedTypes;
    // Shown to the user above the files.
    std::string message;
    bool operator==(const FileChoice&) const = default;
};

// An application the user chose: the identifier that names it to the rest of the system, and its name.
struct ChosenApplication {
    std::string bundleId;
    std::string name;
    bool operator==(const ChosenApplication&) const = default;
};

// The system's panel for choosing files to open. It is modal to the window it is shown for: nothing
// else there takes input until the user answers.
class OpenPanel {
public:
    // The paths chosen, in the panel's order; none when the user cancelled.
    using Answer = std::optional<std::vector<std::filesystem::path>>;

    virtual ~OpenPanel() = default;
    // Shows the panel; done runs once on the main run loop with the answer (it may run before this
    // returns).
    virtual void chooseFiles(const FileChoice& choice, std::function<void(Answer)> done) = 0;
    // Shows the panel for one application, opening at the system's folder of applications; done runs
    // once on the main run loop with the chosen application, or with none when the user cancelled or
    // chose an item that is not an application or has no identifier.
    virtual void chooseApplication(std::function<void(std::optional<ChosenApplication>)> done) = 0;
};

} // namespace qc
