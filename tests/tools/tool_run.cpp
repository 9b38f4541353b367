/*
 * Runs a command through the shell and takes its tab-separated output apart. RunTool collects the
 * exit status and both output streams; TsvRows then turns the text into rows keyed by column name,
 * from which Column picks one column.
 */
#include "tool_run.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "temp_files.h"

namespace tooltest {

ToolRun RunTool(const std::string& command)
{
    soundtest::TempFile errors(wav::Bytes{});
    ToolRun run;
    // The pipe carries standard output alone, so standard error goes to a temporary file that is
    // read after pclose has waited for the command.
    FILE* pipe = popen((command + " 2>" + errors.Path()).c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit code and gives -1, as does a failed popen.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errors.Path());
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

std::vector<Row> TsvRows(const std::string& out, const std::string& kind)
{
    std::vector<std::string> names;
    std::vector<Row> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            fields.push_back(cell);
        if (fields.empty())
            continue;
        // The header's first cell is "#KIND", which keeps names and fields aligned; cell 0 is
        // therefore skipped below. A repeated header replaces the names for the rows after it.
        if (fields[0] == "#" + kind) {
            names = fields;
        } else if (fields[0] == kind) {
            EXPECT_EQ(fields.size(), names.size()) << line;
            Row row;
            // A mismatch above doesn't stop the function, so the shorter length bounds the loop.
            for (size_t i = 1; i < std::min(fields.size(), names.size()); ++i)
                row[names[i]] = fields[i];
            rows.push_back(row);
        }
    }
    return rows;
}

// Throws std::out_of_range if a row lacks the column.
std::vector<std::string> Column(const std::vector<Row>& rows, const std::string& name)
{
    std::vector<std::string> values;
    for (const Row& row : rows)
        values.push_back(row.at(name));
    return values;
}

}  // namespace tooltest
