#pragma once

#include "scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qc {

// A timeline that must stop at a line, with the message that says what the line saw.
struct FailingLine {
    const char* name;
    std::string text;
    int line;
    std::string message;
};

// Runs each timeline on a fresh runner and expects it to stop where and as its case says.
inline void expectEachFails(const std::vector<FailingLine>& cases) {
    for (const FailingLine& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream log;
        ScenarioRunner runner(log);
        std::istringstream in(c.text);
        ASSERT_FALSE(runner.run(in, "inline.scn"));
        ASSERT_TRUE(runner.failure());
        EXPECT_EQ(runner.failure()->line, c.line);
        EXPECT_EQ(runner.failure()->message, c.message);
    }
}

} // namespace qc
