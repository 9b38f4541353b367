#pragma once

// Fixtures for the sound tests: the sound state as a program starts, a
// recording window, a folder for WAV files and, for tests that listen,
// recorders on both sinks of the private server.

#include "global_memory.h"
#include "global_module.h"
#include "play_request.h"
#include "recorded_windows.h"
#include "recording_host.h"
#include "slowdown.h"
#include "sound_server.h"
#include "temp_files.h"
#include "test_seams.h"
#include "wave_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace soundtest {

using namespace std::chrono_literals;

// Generous bounds for waits on a loaded machine; a test that passes never
// waits them out. What the tests wait for is paced by the sound (at most a
// few seconds of it) and the server's answers, not by this process's speed:
// 20 s is several times the longest.
inline constexpr auto kPatience = 20s;

// The sound state of a program that has just started.
inline void ResetSoundState()
{
    using namespace GlobalModule;
    StopSound();
    LoadWave("");  // releases the block
    WaveFormat = {};
    WaveFormatExtension = {};
    SampleCount = 0;
    DeviceID = 0;
    StartSample = 0;
    EndSample = 0;
    SoundLoaded = kFalse;
    SoundPlaying = kFalse;
    LastResult = 0;
    WaveHeader = {};
}

// Polls `done` every few milliseconds until it holds or `timeout` passes.
template <typename Done>
bool Eventually(Done done, std::chrono::milliseconds timeout = kPatience)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class SoundStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSoundState();
        GlobalModule::SetHost(&host);
        dir = soundtest::MakeTempDir();
    }

    void TearDown() override
    {
        ResetSoundState();
        GlobalModule::SetHost(nullptr);
        soundtest::RemoveTree(dir);
    }

    std::string Write(const std::string& name, const wav::Bytes& bytes)
    {
        return soundtest::WriteFile(dir, name, bytes);
    }

    RecordingHost host;
    std::string dir;
};

// Tests against the private server: refuse any other one.
class ServerTest : public SoundStateTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateServerConfigured()) << "run the sound tests through scripts/test";
        SoundStateTest::SetUp();
        // Every device at full level, as an earlier test may have left it
        // otherwise.
        for (uint32_t device = 0; device < waveOutGetNumDevs(); ++device)
            waveOutSetVolume(device, 0xFFFFFFFF);
    }
};

// Tests that listen to what the sinks play.
class ListeningTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure())
            return;
        lateUnderflowsBefore_ = waveOutGetLateUnderflows();
        StartRecorders();
    }

    void TearDown() override
    {
        ServerTest::TearDown();
        front.reset();
        rear.reset();
    }

    // A fresh server can deliver the first fraction of a second late: wait
    // until both monitors stream before playing.
    void StartRecorders()
    {
        front = std::make_unique<SinkRecorder>("front");
        rear = std::make_unique<SinkRecorder>("rear");
        ASSERT_TRUE(front->WaitForFrames(kRecordRate / 2, kPatience)) << "the front monitor records nothing";
        ASSERT_TRUE(rear->WaitForFrames(kRecordRate / 2, kPatience)) << "the rear monitor records nothing";
    }

    // Lets both recorders take in `duration` more of what the sinks play.
    void RecordFor(std::chrono::milliseconds duration)
    {
        const size_t more = static_cast<size_t>(duration.count()) * kRecordRate / 1000;
        const size_t frontTarget = front->Frames() + more;
        const size_t rearTarget = rear->Frames() + more;
        ASSERT_TRUE(front->WaitForFrames(frontTarget, kPatience));
        ASSERT_TRUE(rear->WaitForFrames(rearTarget, kPatience));
    }

    bool WaitUntilDone() const
    {
        return Eventually([] { return GlobalModule::SoundPlaying.load() == GlobalModule::kFalse; });
    }

    // Waits until `recorder` has taken in `duration` of sound on its left
    // channel after frame `from`.
    static bool WaitForSound(const SinkRecorder& recorder, std::chrono::milliseconds duration, size_t from = 0)
    {
        return Eventually([&] { return SoundingMs(Windows(recorder.Samples(), from), true) >= duration.count(); });
    }

    // Milliseconds of sound on one channel: the windows above the threshold.
    static long SoundingMs(const std::vector<Window>& windows, bool left)
    {
        return 10 * std::count_if(windows.begin(), windows.end(), [left](const Window& w) {
                   return (left ? w.left : w.right) > kSounding;
               });
    }

    // Milliseconds of gaps on one channel: the windows that a gap touched
    // and that are not sounding, which SoundingMs therefore missed.
    static long GapMs(const std::vector<Window>& windows, bool left)
    {
        return 10 * std::count_if(windows.begin(), windows.end(), [left](const Window& w) {
                   return w.gap && (left ? w.left : w.right) <= kSounding;
               });
    }

    // Sets aside `windows` windows that gaps touched, where a check counts
    // what was played: the test says so (its output and the property
    // "gap_windows_set_aside"), and they are the server's only while the
    // layer handed over every sound in time. A gap it made by feeding late
    // is the program's own: it fails the test. Under a sanitizer, which runs
    // the layer 3 to 15 times slower than any user's machine, a late feed
    // of a heavy sound says nothing of the program: it is reported, nothing
    // is set aside, and the check judges the sound as it came.
    size_t SetAside(size_t windows)
    {
        if (windows == 0)
            return 0;
        const uint32_t late = waveOutGetLateUnderflows() - lateUnderflowsBefore_;
        if (late > 0 && kSlowdown > 1) {
            std::printf("not set aside: %zu windows of 10 ms that gaps touched; the sanitized layer fed late %u times\n",
                        windows, late);
            RecordProperty("late_underflows_under_sanitizer", static_cast<int>(late));
            return 0;
        }
        setAside_ += windows;
        std::printf("set aside: %zu windows of 10 ms that gaps touched\n", windows);
        RecordProperty("gap_windows_set_aside", static_cast<int>(setAside_));
        EXPECT_EQ(late, 0u) << "the layer fed a sound late: the gaps are its own";
        return windows;
    }

    // Milliseconds of sound on one channel, as SoundingMs, with the gaps in
    // it set aside (SetAside): for a check of how much was played.
    long PlayedMs(const std::vector<Window>& windows, bool left)
    {
        return SoundingMs(windows, left) + static_cast<long>(10 * SetAside(GapMs(windows, left) / 10));
    }

    static double Loudest(const std::vector<Window>& windows)
    {
        double loudest = 0;
        for (const Window& w : windows)
            loudest = std::max({loudest, w.left, w.right});
        return loudest;
    }

    // A steady tone as heard: the windows whose left channel is within 10 %
    // of the loudest, and their mean RMS levels and left zero crossings.
    // Windows that a gap touched are judged neither way: gapWindows counts
    // them, for SetAside.
    struct SteadyTone {
        size_t windows = 0;
        size_t gapWindows = 0;
        double left = 0;
        double right = 0;
        double crossings = 0;
    };

    static SteadyTone Steady(const std::vector<Window>& all)
    {
        const double loudest = Loudest(all);
        SteadyTone tone;
        for (const Window& w : all) {
            if (w.gap) {
                ++tone.gapWindows;
                continue;
            }
            if (w.left <= 0.9 * loudest)
                continue;
            ++tone.windows;
            tone.left += w.left;
            tone.right += w.right;
            tone.crossings += w.leftCrossings;
        }
        if (tone.windows > 0) {
            const auto n = static_cast<double>(tone.windows);
            tone.left /= n;
            tone.right /= n;
            tone.crossings /= n;
        }
        return tone;
    }

    std::unique_ptr<SinkRecorder> front;
    std::unique_ptr<SinkRecorder> rear;

private:
    uint32_t lateUnderflowsBefore_ = 0;
    size_t setAside_ = 0;  // windows, over the whole test
};

// Names parameterised tests after their rows' `name`.
struct ByName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

// One second of tone is this many frames at the recorders' rate.
inline uint32_t FramesFor(std::chrono::milliseconds duration, uint32_t rate = kRecordRate)
{
    return static_cast<uint32_t>(duration.count() * rate / 1000);
}

}  // namespace soundtest
