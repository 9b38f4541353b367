#pragma once

// A program under test run as a process of its own, in an environment the
// test gives it, with what it wrote to standard output and standard error.
// (The server's own utilities, which a test only runs, go through
// sound_server.h.)

#include <string>
#include <vector>

namespace soundtest {

struct ChildRun {
    int status = -1;  // the exit status; -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// Runs `command` (its first word looked up in PATH) with exactly
// `environment` ("NAME=value" each). Both outputs go through files, so that
// neither can fill up and stall the child while the other is read.
ChildRun RunChild(const std::vector<std::string>& command, const std::vector<std::string>& environment);

// This process's environment without the variables named in `without`, and
// with `with` ("NAME=value" each) put over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& with,
                                         const std::vector<std::string>& without = {});

}  // namespace soundtest
