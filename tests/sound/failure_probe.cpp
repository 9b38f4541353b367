// The program's sound procedures as its window runs them, in a process of
// their own, for the table of faults in failure_cause_test.cpp: each run
// gets the environment of one fault (a stand-in client library, a sound
// server, Qt's logging rules). The messages the window would show go to
// standard output, one line each ("message: TEXT"); standard error is the
// program's own.
//
//   failure_probe play FILE DEVICE    the start-up's listing of the devices,
//                                     then a playback request on DEVICE
//   failure_probe beeps FILE COUNT    COUNT requests on device 0, each
//                                     played to its end
//   failure_probe load FILE           one load
//   failure_probe load-refused FILE   one load whose first read the system
//                                     refuses
//   failure_probe sink-removed FILE   a request on device 1, its sink "rear"
//                                     removed while it plays, and once the
//                                     layer knows it is gone another request
//   failure_probe folder FOLDER       FOLDER made the program's folder: made
//                                     current and listed
//
// Exit status 0 when every step ran, 1 when one could not (what failed is
// said on standard output), 2 on a usage error.
#include "desktop.h"
#include "global_module.h"
#include "play_request.h"
#include "slowdown.h"
#include "sound_server.h"
#include "test_seams.h"
#include "wave_out.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class PrintingHost : public GlobalModule::Host {
public:
    void ShowMessage(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }
    void SetTimer1Enabled(bool) override {}
};

// A generous bound on a wait for the server, which only ends a hang.
template <typename Done>
bool Eventually(Done done)
{
    const auto end = std::chrono::steady_clock::now() + 20s * soundtest::kSlowdown;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int Unable(const char* what)
{
    std::printf("probe: %s\n", what);
    return 1;
}

int Play(const std::string& file, int16_t device)
{
    waveOutGetNumDevs();
    GlobalModule::PlayFile(file, device);
    return 0;
}

int Beeps(const std::string& file, int count)
{
    waveOutGetNumDevs();
    for (int beep = 0; beep < count; ++beep) {
        GlobalModule::PlayFile(file, 0);
        if (!Eventually([] { return GlobalModule::SoundPlaying == GlobalModule::kFalse; }))
            return Unable("a beep was never reported done");
    }
    return 0;
}

int SinkRemoved(const std::string& file)
{
    if (waveOutGetNumDevs() != 2)
        return Unable("the server does not have its two sinks");
    GlobalModule::PlayFile(file, 1);
    if (GlobalModule::SoundPlaying != GlobalModule::kTrue)
        return Unable("the sound does not play");
    if (!soundtest::RemoveSink("rear"))
        return Unable("the sink \"rear\" cannot be removed");
    if (!Eventually([] { return GlobalModule::SoundPlaying == GlobalModule::kFalse; }))
        return Unable("the sound cut short was never reported done");
    if (!Eventually([] { return waveOutGetNumDevs() == 1; }))
        return Unable("the layer never heard that the sink was gone");
    GlobalModule::PlayFile(file, 1);
    return 0;
}

int Folder(const std::string& folder)
{
    Desktop::MakeCurrentFolder(folder);
    std::printf("listed: %zu\n", Desktop::ListWaveFiles(folder).size());
    return 0;
}

int Run(const std::vector<std::string>& args)
{
    if (args.size() == 3 && args[0] == "play")
        return Play(args[1], static_cast<int16_t>(std::stoi(args[2])));
    if (args.size() == 3 && args[0] == "beeps")
        return Beeps(args[1], std::stoi(args[2]));
    if (args.size() == 2 && args[0] == "load") {
        GlobalModule::LoadWave(args[1]);
        return 0;
    }
    if (args.size() == 2 && args[0] == "load-refused") {
        mmioFailNextRead();
        GlobalModule::LoadWave(args[1]);
        return 0;
    }
    if (args.size() == 2 && args[0] == "sink-removed")
        return SinkRemoved(args[1]);
    if (args.size() == 2 && args[0] == "folder")
        return Folder(args[1]);
    std::printf("usage: failure_probe play FILE DEVICE | beeps FILE COUNT | load FILE | load-refused FILE | "
                "sink-removed FILE | folder FOLDER\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    PrintingHost host;
    GlobalModule::SetHost(&host);
    const int status = Run({argv + 1, argv + argc});
    GlobalModule::StopSound();
    GlobalModule::SetHost(nullptr);
    std::fflush(stdout);
    return status;
}
