#include "sound_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace soundtest {

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

bool PrivateServerConfigured()
{
    return !Env("PULSE_SERVER").empty() && !Env("KORMEL_PULSE_DIR").empty() && !Env("KORMEL_PRIVATE_PULSE").empty();
}

namespace {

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
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                output->append(buffer, static_cast<size_t>(n));
        }
        close(pipeFds[0]);
    }
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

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

bool ServerRunning()
{
    std::ifstream file(Env("KORMEL_PULSE_DIR") + "/pid");
    pid_t pid = 0;
    return file >> pid && pid > 0 && kill(pid, 0) == 0;
}

}  // namespace soundtest
