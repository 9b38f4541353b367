/*
 * Runs a shell command to its end and collects its output, and picks rows of one kind out of such
 * text. RunTool reads standard output through a pipe and standard error through a temporary file,
 * since popen carries one stream. TsvRows names the cells of each row by the latest header of its
 * kind above it.
 */
#include "tool_run.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "temp_files.h"

namespace tooltest {

ProgramRun RunTool(const std::string& program, const std::string& args)
{
    soundtest::TempFile errors(wav::Bytes{});
    const std::string command = program + " " + args + " 2>" + errors.Path();
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    // The pipe is drained first, as a program blocked on a full pipe would not exit. Once pclose
    // has waited for the command, its errors can be read.
    const int status = pclose(pipe);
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
        if (fields[0] == "#" + kind) {
            names = fields;
        } else if (fields[0] == kind) {
            // A row ahead of its header fails here too, as names is still empty.
            EXPECT_EQ(fields.size(), names.size()) << line;
            Row row;
            for (size_t i = 1; i < std::min(fields.size(), names.size()); ++i)
                row[names[i]] = fields[i];
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace tooltest
