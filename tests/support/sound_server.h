#pragma once

// The private sound server that scripts/test starts for the tests
// (tests/support/private-pulse, or private-pipewire): two null sinks,
// 0 "front" (the default) and 1 "rear". Tests that stop it or change its sinks
// put it back as it was.
//
// On PipeWire "the server" that these functions stop, kill and freeze is
// pipewire-pulse, the process that the program talks to; the sinks are its
// modules and go with it. StartServer starts what of it does not run.

#include <string>
#include <vector>

namespace soundtest {

// True when the tests run under the private server (PULSE_SERVER and its
// folder are set); the sound tests refuse to run against any other server.
bool PrivateServerConfigured();

// Runs a command of the server's own utilities (pactl ...) and returns its
// exit status.
int RunTool(const std::vector<std::string>& command);
// The same, giving what the command wrote to standard output; empty when it
// failed.
std::string ToolOutput(const std::vector<std::string>& command);

void StopServer();
void StartServer();
bool ServerRunning();

// The server killed outright (SIGKILL), as a crash ends it: its socket file
// stays behind. Returns once the process is gone; StartServer brings it back.
void KillServer();
// The server stopped (SIGSTOP) and let go on (SIGCONT): while frozen its
// connections stay open and it answers nothing.
void FreezeServer();
void ThawServer();

// Removes the sink named `sink` from the running server, as when a sound card
// is unplugged; false when there is no such sink.
bool RemoveSink(const std::string& sink);
// The number of sounds (sink inputs) the server lists, of any program.
int SoundsOnTheServer();
// Of those, the ones not corked (paused): the program keeps the stream of a
// closed device corked for its next sound.
int UncorkedSoundsOnTheServer();

// Adds a virtual sink as the private server has them, of the channels of
// `channelMap` (the server's names, "front-left,front-right,..."; empty: the
// server's default, stereo); false on failure.
bool AddSink(const std::string& sink, const std::string& description, const std::string& channelMap = "");

// The server as the tests start with it, whatever a test did to it: running,
// not frozen, with its "rear" sink.
void RestoreServer();

}  // namespace soundtest
