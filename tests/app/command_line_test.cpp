// The command line: what each form of it answers, read without a window,
// and the program itself started with it, with no display at all, in the
// user's language.
#include "command_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Action = CommandLineAnswer::Action;

// What the answer says, by its start: "" matches anything, including
// nothing, and "-" only nothing.
bool Says(const std::string& text, const std::string& start)
{
    if (start == "-")
        return text.empty();
    return text.starts_with(start);
}

struct ReadRow {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    Action action;
    int status;
    const char* out;    // the start of what goes to standard output
    const char* error;  // the start of the line for standard error
};

void PrintTo(const ReadRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::map<std::string, std::string> kX11{{"DISPLAY", ":0"}};

const ReadRow kReadRows[] = {
    {"NothingOnX11Runs", {}, kX11, Action::Run, 0, "-", "-"},
    {"NothingOnWaylandRuns", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, Action::Run, 0, "-", "-"},
    {"HelpNeedsNoDisplay", {"--help"}, {}, Action::Exit, 0, "Usage: kormel-obstacle", "-"},
    {"ShortHelp", {"-h"}, {}, Action::Exit, 0, "Usage: kormel-obstacle", "-"},
    {"VersionNeedsNoDisplay", {"--version"}, {}, Action::Exit, 0, "kormel-obstacle " KORMEL_VERSION "\n", "-"},
    {"HelpAfterQtsOption", {"-style", "fusion", "--help"}, {}, Action::Exit, 0, "Usage:", "-"},
    {"UnknownOption", {"--verbose"}, kX11, Action::Exit, 2, "-", "kormel-obstacle: unknown option '--verbose'"},
    {"UnknownOptionBeforeHelp", {"--verbose", "--help"}, kX11, Action::Exit, 2, "-", "kormel-obstacle: unknown option"},
    {"Argument", {"beep.wav"}, kX11, Action::Exit, 2, "-", "kormel-obstacle: unexpected argument 'beep.wav'"},
    {"QtsOptionsPassOn", {"-style", "fusion", "--platform=xcb", "-reverse"}, kX11, Action::Run, 0, "-", "-"},
    {"QtsOptionWithoutItsValue", {"-style"}, kX11, Action::Exit, 2, "-", "kormel-obstacle: option '-style' needs a value"},
    {"NoDisplay", {}, {}, Action::Exit, 1, "-", "kormel-obstacle: no display: start it in a desktop session"},
    // A platform chosen by the user is Qt's to try, a display or not.
    {"NoDisplayWithAPlatformChosen", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, Action::Run, 0, "-", "-"},
    {"NoDisplayWithAPlatformOption", {"-platform", "offscreen"}, {}, Action::Run, 0, "-", "-"},
};

class ReadTable : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadTable, AnswersWhatTheCommandLineAsks)
{
    const ReadRow& row = GetParam();
    const CommandLineAnswer answer = ReadCommandLine(row.arguments, [&](const char* name) {
        const auto found = row.environment.find(name);
        return found == row.environment.end() ? std::string() : found->second;
    });
    EXPECT_EQ(answer.action, row.action);
    EXPECT_EQ(answer.status, row.status);
    EXPECT_TRUE(Says(answer.out, row.out)) << answer.out;
    EXPECT_TRUE(Says(answer.error, row.error)) << answer.error;
    EXPECT_EQ(answer.error.find('\n'), std::string::npos) << "one line";
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadTable, ::testing::ValuesIn(kReadRows),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- The program itself -------------------------------------------------

struct Ran {
    int status = -1;
    std::string out, error;
};

// This process's environment less any display, any chosen platform and any
// language, with `language` (LANG=..., LANGUAGE=...) in their place.
std::vector<std::string> EnvironmentWithoutDisplay(const std::vector<std::string>& language)
{
    std::vector<std::string> environment = language;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        bool kept = true;
        for (const char* left : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "LANG=", "LANGUAGE=", "LC_ALL=",
                                 "LC_MESSAGES="})
            kept = kept && !entry.starts_with(left);
        if (kept)
            environment.push_back(entry);
    }
    return environment;
}

// The null-terminated array that exec takes; `strings` must outlive it.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both pipes to their ends, and closes them.
void ReadToTheEnd(std::array<int, 2> fds, std::array<std::string*, 2> into)
{
    std::array<pollfd, 2> open{{{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}}};
    while (open[0].fd >= 0 || open[1].fd >= 0) {
        if (::poll(open.data(), open.size(), 20000) <= 0)
            break;
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (open[i].fd < 0 || open[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(open[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(open[i].fd);
                open[i].fd = -1;
            }
        }
    }
    for (const pollfd& end : open) {
        if (end.fd >= 0)
            ::close(end.fd);
    }
}

// Runs the program with `arguments` where there is no display, in the
// user's `language`: what it prints and its exit status (-1 when it did not
// exit by itself).
Ran RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& language)
{
    std::vector<std::string> environment = EnvironmentWithoutDisplay(language);
    std::vector<std::string> command = {KORMEL_PROGRAM_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::vector<char*> envp = Pointers(environment);
    const std::vector<char*> argv = Pointers(command);

    Ran ran;
    std::array<int, 2> out{}, error{};
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(error.data(), O_CLOEXEC) != 0)
        return ran;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(error[1]);
    ReadToTheEnd({out[0], error[0]}, {&ran.out, &ran.error});
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        ran.status = WEXITSTATUS(status);
    return ran;
}

struct ProgramRow {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> language;
    int status;
    const char* out;
    const char* error;
};

void PrintTo(const ProgramRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<std::string> kEnglish{"LANG=C.UTF-8"};

const ProgramRow kProgramRows[] = {
    {"Help", {"--help"}, kEnglish, 0, "Usage: kormel-obstacle [-h | --help] [--version] [Qt's options...]\n", "-"},
    {"Version", {"--version"}, kEnglish, 0, "kormel-obstacle " KORMEL_VERSION "\n", "-"},
    {"UnknownOption", {"--fullscreen"}, kEnglish, 2, "-",
     "kormel-obstacle: unknown option '--fullscreen' (try --help)\n"},
    // Not Qt's failure to load its platform plugin, which aborts.
    {"NoDisplay", {}, kEnglish, 1, "-",
     "kormel-obstacle: no display: start it in a desktop session (X11 or Wayland), or set DISPLAY or WAYLAND_DISPLAY "
     "to the display to show it on\n"},
    // The user's language, as LANG, LC_ALL or LANGUAGE give it.
    {"HelpInGerman", {"--help"}, {"LANG=de_DE.UTF-8"}, 0,
     "Aufruf: kormel-obstacle [-h | --help] [--version] [Qt-Optionen...]\n\nKormel Hinderniserkennung: ", "-"},
    {"HelpInFrench", {"--help"}, {"LANG=fr_FR.UTF-8"}, 0,
     "Utilisation : kormel-obstacle [-h | --help] [--version] [options de Qt...]\n\n"
     "Système de détection d'obstacles Kormel : ",
     "-"},
    {"UnknownOptionInFrench", {"--fullscreen"}, {"LC_ALL=fr_FR.UTF-8"}, 2, "-",
     "kormel-obstacle: option inconnue «\u00a0--fullscreen\u00a0» (voir --help)\n"},
    {"NoDisplayInGerman", {}, {"LANG=C.UTF-8", "LANGUAGE=de"}, 1, "-",
     "kormel-obstacle: keine Anzeige: Starten Sie das Programm in einer Desktop-Sitzung (X11 oder Wayland) oder "
     "setzen Sie DISPLAY oder WAYLAND_DISPLAY auf die Anzeige, auf der es erscheinen soll\n"},
    // English before German among the user's languages; a language without a
    // catalogue, then French.
    {"EnglishFirst", {"--help"}, {"LANG=de_DE.UTF-8", "LANGUAGE=en:de"}, 0, "Usage: kormel-obstacle ", "-"},
    {"SpanishThenFrench", {"--help"}, {"LANG=es_ES.UTF-8", "LANGUAGE=es:fr"}, 0, "Utilisation : ", "-"},
    {"OnlyALanguageWithoutCatalogue", {"--help"}, {"LANG=es_ES.UTF-8"}, 0, "Usage: kormel-obstacle ", "-"},
};

class ProgramTable : public ::testing::TestWithParam<ProgramRow> {};

TEST_P(ProgramTable, PrintsItsAnswerAndEndsWithItsStatus)
{
    const ProgramRow& row = GetParam();
    const Ran ran = RunProgram(row.arguments, row.language);
    EXPECT_EQ(ran.status, row.status);
    EXPECT_TRUE(Says(ran.out, row.out)) << ran.out;
    EXPECT_TRUE(Says(ran.error, row.error)) << ran.error;
    if (!ran.error.empty()) {
        EXPECT_EQ(ran.error.find('\n'), ran.error.size() - 1) << "one line: " << ran.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramTable, ::testing::ValuesIn(kProgramRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
