#include "shortcuts/ShortcutsTool.h"

#include "shortcuts/ActionsFolder.h"
#include "shortcuts/DoNotDisturb.h"

#include <algorithm>
#include <ostream>

namespace qc::shortcuts {

namespace {

constexpr const char* kProgram = "quietcurtain-shortcuts";

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

int list(const ActionsFolder& folder, std::ostream& out, std::ostream& err) {
    // Nothing runs from a folder that cannot be trusted (see run), so nothing is offered either.
    if (const auto why = folder.distrust()) {
        err << kProgram << ": " << *why << "\n";
        return 1;
    }
    std::vector<std::string> names = folder.names();
    // An action left out is said, so that the user learns why it is not offered.
    for (const std::string& name : folder.executableNames()) {
        if (const auto why = folder.distrustAction(name)) err << kProgram << ": " << *why << "\n";
    }
    if (presentDesktop()) {
        for (const char* builtIn : {kDoNotDisturbOn, kDoNotDisturbOff}) {
            if (std::find(names.begin(), names.end(), builtIn) == names.end()) names.push_back(builtIn);
        }
    }
    for (const auto& name : names)
        out << name << '\n';
    return 0;
}

int run(const ActionsFolder& folder, const std::string& name, std::ostream& err) {
    if (!ActionsFolder::isActionName(name)) {
        err << kProgram << ": " << quoted(name) << " cannot name an action\n";
        return 1;
    }
    // The user's own action of this name may lie there: nothing runs in its place, not even a built-in.
    if (const auto why = folder.distrust()) {
        err << kProgram << ": " << *why << "\n";
        return 1;
    }
    // Opened once: what was judged is what runs, whatever is put in its place meanwhile.
    const ActionsFolder::Opening opening = folder.open(name);
    if (opening.distrust) {
        err << kProgram << ": " << *opening.distrust << "\n";
        return 1;
    }
    if (opening.action) {
        const int status = opening.action->runAndWait({name});
        if (status == 127) err << kProgram << ": the action " << quoted(name) << " could not be started\n";
        return status;
    }
    const bool on = name == kDoNotDisturbOn;
    if (!on && name != kDoNotDisturbOff) {
        err << kProgram << ": there is no action named " << quoted(name) << " in " << folder.path() << "\n";
        return 1;
    }
    const auto desktop = presentDesktop();
    if (!desktop) {
        err << kProgram << ": no do-not-disturb this program can switch runs on this desktop (GNOME, Xfce, "
            << "dunst or mako)\n";
        return 1;
    }
    if (const auto failure = switchDoNotDisturb(*desktop, on)) {
        err << kProgram << ": " << *failure << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int runTool(const std::vector<std::string>& arguments, const std::string& actionsFolder,
            const std::string& home, std::ostream& out, std::ostream& err) {
    const ActionsFolder folder(actionsFolder, home);
    if (arguments.size() == 1 && arguments[0] == "list") return list(folder, out, err);
    if (arguments.size() == 2 && arguments[0] == "run") return run(folder, arguments[1], err);
    err << "usage: " << kProgram << " list | run NAME\n";
    return 2;
}

} // namespace qc::shortcuts
