#pragma once

// Runs one of our command-line tools as a script does, and reads its
// tab-separated tables by the column names of their '#KIND' headers.

#include <map>
#include <string>
#include <vector>

namespace tooltest {

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string out;
    std::string err;
};

// `program` with `args` through the shell (so `args` may redirect its
// input); its standard output and error, and how it ended.
ProgramRun RunTool(const std::string& program, const std::string& args);

using Row = std::map<std::string, std::string>;

// The rows of one kind ("beep", "summary", "position", ...), each keyed by
// the column names of that kind's '#' header. A row with another number of
// fields than its header fails the calling test.
std::vector<Row> TsvRows(const std::string& out, const std::string& kind);

}  // namespace tooltest
