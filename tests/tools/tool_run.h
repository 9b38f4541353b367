#pragma once

// Our tools as scripts and people see them: a run's exit status and output,
// and the rows of one kind of a table as the tools write it ('#KIND' names
// the columns of the KIND rows).

#include <map>
#include <string>
#include <vector>

namespace tooltest {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `command` (a shell command line) and collects what it writes.
ToolRun RunTool(const std::string& command);

using Row = std::map<std::string, std::string>;

// The rows of `kind`, each keyed by the column names of that kind's header.
std::vector<Row> TsvRows(const std::string& out, const std::string& kind);

// One column of `rows`, in order.
std::vector<std::string> Column(const std::vector<Row>& rows, const std::string& name);

}  // namespace tooltest
