#pragma once

#include "platform/OpenPanel.h"

#include <QString>
#include <QStringList>

namespace qc {

// The open panel of the running program: a file dialog, modal to the active window (application modal
// when there is none), opened without a nested event loop; the answer comes when the user closes it.
class QtOpenPanel final : public OpenPanel {
public:
    void chooseFiles(const FileChoice& choice, std::function<void(Answer)> done) override;
    // Applications are desktop entries: the dialog opens at the system's applications folder, offers
    // the others beside it, and reads the chosen entry's id and name (DesktopEntry).
    void chooseApplication(std::function<void(std::optional<ChosenApplication>)> done) override;

    // The dialog's name filters for the allowed types: first one that takes every allowed type at
    // once, then one for each type; none when every file is allowed.
    static QStringList nameFilters(const std::vector<FileType>& types);
};

} // namespace qc
