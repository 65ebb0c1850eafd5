// quietcurtain-demo [--pictures DIR] FILE...
//
// Plays timelines as quietcurtain-scenario does, and draws what the user would see: each
// "popover picture NAME" line saves DIR/NAME.png, the popover as the Qt host draws it. scripts/run plays
// the bundled demo this way where there is no display. Needs no display itself (it draws offscreen
// unless QT_QPA_PLATFORM says otherwise).
#include "adapters/qt/RenderToPng.h"
#include "kit/SimViewWindows.h"
#include "scenario/ScenarioRunner.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string pictures;
    bool verbose = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
            pictures = argv[++i];
        } else if (std::strcmp(argv[i], "--verbose") == 0 || std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: quietcurtain-demo [--verbose] [--pictures DIR] FILE...\n");
        return 2;
    }
    if (!pictures.empty() && !QDir().mkpath(QString::fromStdString(pictures))) {
        std::fprintf(stderr, "quietcurtain-demo: cannot make %s\n", pictures.c_str());
        return 1;
    }
    for (const auto& file : files) {
        qc::ScenarioRunner runner(std::cout, verbose);
        runner.addCommand(
            "popover picture", [&pictures](qc::ScenarioRunner& r, const qc::ScenarioRunner::Words& w) {
                if (w.size() != 1) return std::string("usage: popover picture NAME");
                const auto& popovers = r.windows().popovers();
                if (popovers.empty() || !popovers.back()->isShown())
                    return std::string("the popover is closed (\"popover open\" first)");
                if (pictures.empty()) return std::string();
                const std::string path = pictures + "/" + w[0] + ".png";
                if (!qc::renderToPng(popovers.back()->host().tree(), path, 360, {qc::Appearance::light, 2}))
                    return "cannot write " + path;
                r.log() << "  picture: " << path << "\n";
                return std::string();
            });
        if (!runner.runFile(file)) return 1;
    }
    return 0;
}
