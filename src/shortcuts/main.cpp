// quietcurtain-shortcuts: the Linux stand-in for the Shortcuts tool the Focus controller runs.
#include "shortcuts/ActionsFolder.h"
#include "shortcuts/ShortcutsTool.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The session bus connection wants an application object; nothing here needs its event loop.
    QCoreApplication application(argc, argv);
    return qc::shortcuts::runTool(arguments, qc::shortcuts::ActionsFolder::defaultPath(),
                                  qc::shortcuts::ActionsFolder::defaultHome(), std::cout, std::cerr);
}
