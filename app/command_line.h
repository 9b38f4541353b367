#pragma once

// The program's command line, read before anything else starts: --help and
// --version answer and end the program, anything the program does not know
// ends it with a usage error, and so does starting it where there is no
// display at all. Qt's own options (-platform, -style, -session and the
// like) are left to Qt. Needs no display and no Qt object.
// On the main thread, once, before anything else starts.

#include <functional>
#include <string>
#include <vector>

// What to do, and what to print before doing it.
struct CommandLineAnswer {
    enum class Action { Run, Exit };
    Action action = Action::Run;
    int status = 0;     // Exit: the process's exit status
    std::string out;    // Exit: for standard output
    std::string error;  // Exit: one line for standard error
};

// The value of an environment variable; empty when it is not set.
using Environment = std::function<std::string(const char* name)>;
// This process's own.
std::string ProcessEnvironment(const char* name);

// `arguments` without the program's name.
CommandLineAnswer ReadCommandLine(const std::vector<std::string>& arguments, const Environment& environment);

// Exit statuses, as Linux's tools give them.
inline constexpr int kUsageError = 2;
inline constexpr int kNoDesktop = 1;
