// The program where the sound library cannot be used, while the private sound
// server answers: the loader finds a libpulse.so.0 that does not load, or one
// that lacks a function the layer calls (the test command points
// LD_LIBRARY_PATH at such a stand-in). Every request says that no sound
// server is running, and nothing ends the program.
#include "sound_fixture.h"

#include <dlfcn.h>

namespace soundtest {
namespace {

using namespace GlobalModule;

// The stand-in that loads lacks this one of the layer's functions; each of
// the others ends the program if it is ever called.
constexpr const char* kLackingFunction = "pa_stream_drain";

bool LoaderFindsAnUnusableLibrary()
{
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return true;
    const bool lacking = dlsym(library, kLackingFunction) == nullptr;
    dlclose(library);
    return lacking;
}

TEST_F(SoundStateTest, WithoutAUsableSoundLibraryEveryRequestSaysNoSoundServerIsRunning)
{
    ASSERT_TRUE(PrivateServerConfigured()) << "runs under the private sound server, which a usable library would reach";
    ASSERT_TRUE(LoaderFindsAnUnusableLibrary()) << "runs with LD_LIBRARY_PATH naming a stand-in libpulse.so.0";
    const std::string tone = Write("tone.wav", wav::ToneFile({1, 2, 44100, 16}, 4410));

    for (const int16_t device : {int16_t{0}, int16_t{1}, int16_t{-1}}) {
        host.messages.clear();
        PlayFile(tone, device);
        EXPECT_EQ(host.messages, std::vector<std::string>{"No sound server is running"}) << "device " << device;
    }
    EXPECT_TRUE(host.timerRequests.empty());
    EXPECT_EQ(WaveOutHandle, nullptr);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    WAVEOUTCAPSA caps{};
    EXPECT_EQ(waveOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NODRIVER);
    DeviceID = 0;
    SetBalance(30);
    // No device can be open, so a handle names none.
    StopSound();
    EXPECT_EQ(LastResult, static_cast<int32_t>(MMSYSERR_INVALHANDLE));
}

}  // namespace
}  // namespace soundtest
