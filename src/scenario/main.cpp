// quietcurtain-scenario FILE...: runs each timeline on a fresh simulated desktop; exits non-zero at the
// first expectation that fails.
#include "scenario/ScenarioRunner.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    bool verbose = false;
    int passed = 0;
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0 || std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
            continue;
        }
        qc::ScenarioRunner runner(std::cout, verbose);
        if (runner.runFile(argv[i])) {
            ++passed;
        } else {
            ++failed;
            break;
        }
    }
    if (passed + failed == 0) {
        std::cerr << "usage: quietcurtain-scenario [--verbose] FILE...\n";
        return 2;
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
