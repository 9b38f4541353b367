/*
 * Steers the private sound server in three ways: a control script named in the environment starts
 * and stops it, signals to the pid in its folder kill, freeze and thaw it, and pactl lists and
 * changes its sinks. The script and pactl are run through Spawn, which waits for the command to
 * end. The pid is read from its file afresh for each operation, so a restarted server is found
 * again. RestoreServer combines the three to undo what a test did.
 */
#include "sound_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace soundtest {

namespace {

// An unset variable and an empty one read alike, which PrivateServerConfigured relies on.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Runs `command`, its standard output into `output` when given.
int Spawn(const std::vector<std::string>& command, std::string* output)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        if (pipe(pipeFds) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        // The parent's write end has to be closed first, or read would never report the end of the
        // output. Reading goes before waitpid because a child that fills the pipe blocks until
        // someone empties it.
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                output->append(buffer, static_cast<size_t>(n));
        }
        close(pipeFds[0]);
    }
    // Looked at only now, so that the pipe is closed after a failed spawn too.
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives 0 when the file is missing or holds no number. Callers refuse pid <= 0 before signalling,
// since kill would take 0 or a negative number as a whole group of processes.
pid_t ServerPid()
{
    std::ifstream file(Env("KORMEL_PULSE_DIR") + "/pid");
    pid_t pid = 0;
    return file >> pid ? pid : 0;
}

// Running, or stopped; not gone, and not a zombie that nobody has reaped.
bool Alive(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The process name stands in parentheses and may itself hold a ')', so the last one is sought:
    // in "12 (a) b) Z 1" the state is the Z after the second. If the line cannot be read, the
    // process counts as alive.
    const size_t name = line.rfind(')');
    return name == std::string::npos || line.compare(name, 3, ") Z") != 0;
}

}  // namespace

bool PrivateServerConfigured()
{
    return !Env("PULSE_SERVER").empty() && !Env("KORMEL_PULSE_DIR").empty() && !Env("KORMEL_PRIVATE_PULSE").empty();
}

int RunTool(const std::vector<std::string>& command)
{
    return Spawn(command, nullptr);
}

std::string ToolOutput(const std::vector<std::string>& command)
{
    std::string output;
    return Spawn(command, &output) == 0 ? output : std::string();
}

void StopServer()
{
    if (RunTool({Env("KORMEL_PRIVATE_PULSE"), "stop", Env("KORMEL_PULSE_DIR")}) != 0)
        throw std::runtime_error("cannot stop the private sound server");
}

void StartServer()
{
    if (RunTool({Env("KORMEL_PRIVATE_PULSE"), "start", Env("KORMEL_PULSE_DIR")}) != 0)
        throw std::runtime_error("cannot start the private sound server");
}

// A frozen server counts as running, because a stopped process still exists; RestoreServer depends
// on this to choose thawing over starting.
bool ServerRunning()
{
    const pid_t pid = ServerPid();
    return pid > 0 && Alive(pid);
}

void KillServer()
{
    const pid_t pid = ServerPid();
    if (pid <= 0 || kill(pid, SIGKILL) != 0)
        throw std::runtime_error("cannot kill the private sound server");
    // SIGKILL takes effect some time after kill returns, so this polls every 10 ms for up to about
    // 5 seconds.
    for (int i = 0; i < 500 && Alive(pid); ++i)
        usleep(10000);
    if (Alive(pid))
        throw std::runtime_error("the private sound server outlived SIGKILL");
    // Its pid may be given to another process now: nothing may signal it.
    std::remove((Env("KORMEL_PULSE_DIR") + "/pid").c_str());
}

void FreezeServer()
{
    const pid_t pid = ServerPid();
    if (pid <= 0 || kill(pid, SIGSTOP) != 0)
        throw std::runtime_error("cannot stop the private sound server");
}

void ThawServer()
{
    const pid_t pid = ServerPid();
    if (pid <= 0 || kill(pid, SIGCONT) != 0)
        throw std::runtime_error("cannot let the private sound server go on");
}

bool RemoveSink(const std::string& sink)
{
    // Each virtual sink is a module of its own: "INDEX module-null-sink
    // sink_name=NAME ..." in the module list.
    std::istringstream modules(ToolOutput({"pactl", "list", "short", "modules"}));
    // Compared with whole words of the line, so asking for "rear" does not remove a sink named
    // "rear2".
    const std::string argument = "sink_name=" + sink;
    std::string line;
    while (std::getline(modules, line)) {
        std::istringstream words(line);
        std::string index, module, word;
        words >> index >> module;
        while (words >> word) {
            if (module == "module-null-sink" && word == argument)
                return RunTool({"pactl", "unload-module", index}) == 0;
        }
    }
    return false;
}

// Counts lines, one for each sound. A failed pactl gives an empty list and so also 0.
int SoundsOnTheServer()
{
    const std::string list = ToolOutput({"pactl", "list", "short", "sink-inputs"});
    return static_cast<int>(std::count(list.begin(), list.end(), '\n'));
}

int UncorkedSoundsOnTheServer()
{
    // The JSON listing, whose words are not translated.
    const std::string list = ToolOutput({"pactl", "--format=json", "list", "sink-inputs"});
    // Matches only JSON written without a space after the colon.
    const std::string uncorked = "\"corked\":false";
    int count = 0;
    for (size_t at = list.find(uncorked); at != std::string::npos; at = list.find(uncorked, at + 1))
        ++count;
    return count;
}

bool AddSink(const std::string& sink, const std::string& description, const std::string& channelMap)
{
    // No shell is involved, so the quotes reach the server's own argument parser and hold a
    // description with spaces together. A quote character inside `description` would end it early.
    std::vector<std::string> command = {"pactl", "load-module", "module-null-sink", "sink_name=" + sink,
                                        "sink_properties=\"device.description='" + description + "'\""};
    if (!channelMap.empty()) {
        // One more than the commas: "front-left,front-right" gives 2.
        const auto channels = std::count(channelMap.begin(), channelMap.end(), ',') + 1;
        command.push_back("channels=" + std::to_string(channels));
        command.push_back("channel_map=" + channelMap);
    }
    return RunTool(command) == 0;
}

// Thawing has to come before pactl is asked, as a frozen server would leave it waiting. SIGCONT
// does nothing to a server that was not frozen.
void RestoreServer()
{
    if (ServerRunning())
        ThawServer();
    else
        StartServer();
    // "INDEX\tNAME\t..." a sink.
    const std::string sinks = ToolOutput({"pactl", "list", "short", "sinks"});
    // The tabs on both sides make this match the whole name field, not a part of a longer name.
    if (sinks.find("\trear\t") == std::string::npos)
        AddSink("rear", "Rear speakers");
}

}  // namespace soundtest
