#include "scenario/ScenarioRunner.h"

#include "app/AppDelegate.h"
#include "app/Composition.h"
#include "app/Subsystems.h"
#include "core/AppState.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace qc {

namespace {

// The application's own subsystems, with each launch and quit step written down as it is asked for.
class JournaledSubsystems final : public Subsystems {
public:
    JournaledSubsystems(std::unique_ptr<Subsystems> inner, std::vector<std::string>& journal)
        : inner_(std::move(inner)), journal_(journal) {}

    void restoreIfInterrupted() override {
        journal_.push_back("restoreIfInterrupted");
        inner_->restoreIfInterrupted();
    }
    void startMonitoring() override {
        journal_.push_back("startMonitoring");
        inner_->startMonitoring();
    }
    Job relinquishBeforeQuit() override {
        journal_.push_back("relinquishBeforeQuit");
        return inner_->relinquishBeforeQuit();
    }
    std::unique_ptr<Component> makeSettingsView() override { return inner_->makeSettingsView(); }

private:
    std::unique_ptr<Subsystems> inner_;
    std::vector<std::string>& journal_;
};

} // namespace

ScenarioRunner::ScenarioRunner(std::ostream& log, bool verbose)
    : log_(log), verbose_(verbose), sim_(std::make_unique<SimPlatform>()) {
    registerCoreCommands(*this);
    registerPopoverCommands(*this);
    registerCalendarCommands(*this);
    registerDesktopCommands(*this);
    registerCallCommands(*this);
    registerFocusCommands(*this);
    registerPasteCommands(*this);
    registerShellCommands(*this);
    registerHotKeyCommands(*this);
    registerSettingsCommands(*this);
    for (const char* verb : {"expect", "restart", "defaults", "env"})
        allowAfterQuit(verb);
    launch();
}

ScenarioRunner::~ScenarioRunner() {
    shutDown();
}

void ScenarioRunner::addCommand(const std::string& verb, Handler handler) {
    commands_[verb] = std::move(handler);
}

void ScenarioRunner::launch() {
    // Work off the main thread runs as virtual time passes, unless a line holds it.
    sim_->background.setHolding(false);
    services_ = std::make_unique<Services>(sim_->platform());
    Composition::registerServices(*services_);
    services_->provide<Subsystems>([this](Services& s) {
        return std::make_unique<JournaledSubsystems>(Composition::makeSubsystems(s), lifecycle_);
    });
    // As the program's entry does: the delegate, the main menu, then the launch.
    windows_ = std::make_unique<SimViewWindows>(sim_->runLoop);
    delegate_ = std::make_unique<AppDelegate>(*services_, *windows_);
    sim_->shell.setMainMenu(AppDelegate::makeMainMenu(sim_->environment.processName()));
    delegate_->applicationDidFinishLaunching();
    for (auto& hook : launchHooks_)
        hook(*this);
    sim_->runLoop.runUntilIdle();
}

void ScenarioRunner::shutDown() {
    if (!services_) return;
    // The quit sequence runs unless the application has quit already.
    sim_->shell.terminate();
    delegate_.reset();
    windows_.reset();
    services_.reset();
}

void ScenarioRunner::restart() {
    shutDown();
    // The next process sees the same stored defaults, the same wall clock and the same desktop (other
    // applications, their windows, the displays); nothing else of its own survives.
    auto next = std::make_unique<SimPlatform>(sim_->runLoop.now());
    next->carryDesktopFrom(*sim_);
    for (const auto& [key, value] : sim_->defaults.all())
        next->defaults.set(key, value);
    // The system's calendars and the user's zone and locale are not the application's: they stay too.
    next->environment = sim_->environment;
    next->eventStore.carryOver(sim_->eventStore);
    next->processes.carryOver(sim_->processes); // the programs installed (the Shortcuts tool)
    // What was heard stays heard: the chimes of the quit remain observable after the restart.
    next->sounds.played = sim_->sounds.played;
    // The desktop stays as it was: where its status bar puts items, the combinations other applications
    // hold, the answers the user has yet to give.
    next->shell.statusBar = sim_->shell.statusBar;
    next->hotKeys.takenByOthers = sim_->hotKeys.takenByOthers;
    next->hotKeys.refuseHandler = sim_->hotKeys.refuseHandler;
    next->alerts.script = sim_->alerts.script;
    sim_ = std::move(next);
    launch();
}

ScenarioRunner::Words ScenarioRunner::split(const std::string& line, std::string* error) {
    Words words;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '#') break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e;
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    word += d;
                }
            }
            if (!closed && error) *error = "unclosed quote";
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string ScenarioRunner::execute(const Words& words) {
    if (hasQuit() && !afterQuit_.contains(words[0]) &&
        !(words.size() >= 2 && afterQuit_.contains(words[0] + " " + words[1]))) {
        return "the application has quit (\"restart\" starts it again)";
    }
    // The longest verb that matches wins: "expect meetings covered" before "expect meetings".
    for (std::size_t n = std::min<std::size_t>(3, words.size()); n >= 1; --n) {
        std::string verb = words[0];
        for (std::size_t i = 1; i < n; ++i)
            verb += " " + words[i];
        if (auto it = commands_.find(verb); it != commands_.end())
            return it->second(*this, Words(words.begin() + static_cast<std::ptrdiff_t>(n), words.end()));
    }
    return "unknown command \"" + words[0] + "\"";
}

bool ScenarioRunner::run(std::istream& in, const std::string& fileName) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        Words words = split(line, &error);
        if (words.empty() && error.empty()) continue;
        if (verbose_) log_ << fileName << ":" << number << ": " << line << "\n";
        std::string message = error.empty() ? execute(words) : error;
        if (!message.empty()) {
            failure_ = Failure{fileName, number, line, message};
            log_ << fileName << ":" << number << ": FAILED: " << line << "\n  " << message << "\n";
            return false;
        }
        // What the line set in motion for "now" runs before the next line looks; nothing runs in an
        // application that has quit.
        if (!hasQuit()) sim_->runLoop.runUntilIdle();
    }
    return true;
}

bool ScenarioRunner::runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        failure_ = Failure{path, 0, "", "cannot open the file"};
        log_ << path << ": cannot open the file\n";
        return false;
    }
    return run(in, path);
}

} // namespace qc
