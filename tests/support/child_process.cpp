/*
 * Runs a command to its end in a chosen environment and returns its exit status with what it
 * wrote. RunChild gives the child /dev/null as input and two files in a fresh temporary folder as
 * outputs, waits for it, then reads the files and removes the folder. EnvironmentWith derives such
 * an environment from this process's own.
 */
#include "child_process.h"

#include "temp_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

extern char** environ;

namespace soundtest {

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string NameOf(const std::string& variable)
{
    return variable.substr(0, variable.find('='));
}

// The result points into the strings of `words`, which must outlive it unchanged. The null at the
// end marks the end of the list for the spawn call.
std::vector<char*> Pointers(const std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (const std::string& word : words)
        pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& command, const std::vector<std::string>& environment)
{
    const std::string dir = MakeTempDir();
    const std::string outPath = dir + "/out";
    const std::string errPath = dir + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv = Pointers(command);
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    // After a failed spawn there is nothing to wait for: the status stays -1, and an output file
    // that was never created reads as an empty string.
    if (spawned == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.out = ReadWhole(outPath);
    run.err = ReadWhole(errPath);
    RemoveTree(dir);
    return run;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& with, const std::vector<std::string>& without)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string name = NameOf(*variable);
        // Compares names only, so "A=2" in `with` replaces an inherited "A=1" instead of standing
        // beside it. Entries of `without` are bare names and are compared whole.
        const auto named = [&name](const std::string& other) { return NameOf(other) == name; };
        const bool dropped = std::find(without.begin(), without.end(), name) != without.end();
        if (!dropped && std::none_of(with.begin(), with.end(), named))
            environment.emplace_back(*variable);
    }
    environment.insert(environment.end(), with.begin(), with.end());
    return environment;
}

}  // namespace soundtest
