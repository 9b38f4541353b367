#pragma once

// The program's command line, read before anything else starts: --help and
// --version answer and end the program, anything the program does not know
// ends it with a usage error, and so does starting it where there is no
// display at all. Qt's own options (-platform, -style, -session and the
// like) are left to Qt. Needs no display and no Qt object; its texts are
// in the user's language when a catalogue is given.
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

// The text for `english` in `context` in the user's language, UTF-8.
using Translate = std::function<std::string(const char* context, const char* english)>;
// Every text as it is written: the program's own English.
std::string KeepEnglish(const char* context, const char* english);

// `arguments` without the program's name.
CommandLineAnswer ReadCommandLine(const std::vector<std::string>& arguments, const Environment& environment,
                                  const Translate& translate = KeepEnglish);

// Exit statuses, as Linux's tools give them.
inline constexpr int kUsageError = 2;
inline constexpr int kNoDesktop = 1;
