// Runs of the command as rows of a table: its arguments and input, and all
// that it must write.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/command_runner.h"

namespace numvora::testing_support {

struct CommandRun {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
};

inline void expectRuns(std::initializer_list<CommandRun> runs) {
    for (const CommandRun& run : runs) {
        SCOPED_TRACE(testing::PrintToString(run.args) + " " + testing::PrintToString(run.input));
        const CommandResult r = runCommand(run.args, run.input);
        EXPECT_EQ(r.status, run.status);
        EXPECT_EQ(r.out, run.out);
        EXPECT_EQ(r.err, run.err);
    }
}

}  // namespace numvora::testing_support
