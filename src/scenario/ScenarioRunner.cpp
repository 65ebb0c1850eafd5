#include "scenario/ScenarioRunner.h"

#include "app/Composition.h"
#include "core/AppState.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace qc {

ScenarioRunner::ScenarioRunner(std::ostream& log, bool verbose)
    : log_(log), verbose_(verbose), sim_(std::make_unique<SimPlatform>()) {
    registerCoreCommands(*this);
    registerPopoverCommands(*this);
    registerCalendarCommands(*this);
    registerDesktopCommands(*this);
    registerFocusCommands(*this);
    registerPasteCommands(*this);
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
    Composition::launch(*services_);
    for (auto& hook : launchHooks_)
        hook(*this);
    sim_->runLoop.runUntilIdle();
}

void ScenarioRunner::shutDown() {
    if (!services_) return;
    Composition::quit(*services_);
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
        // What the line set in motion for "now" runs before the next line looks.
        sim_->runLoop.runUntilIdle();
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
