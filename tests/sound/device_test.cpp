// The devices as the window lists them, and the device layer's handles, on
// the private server.
#include "sound_fixture.h"

#include <atomic>
#include <cstring>

namespace soundtest {
namespace {

std::string NameOf(uintptr_t device)
{
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(device, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return "<none>";
    return caps.szPname;
}

TEST_F(ServerTest, ListsEverySinkInOrderWithItsDescription)
{
    ASSERT_EQ(waveOutGetNumDevs(), 2u);
    EXPECT_EQ(NameOf(0), "Front speakers");
    EXPECT_EQ(NameOf(1), "Rear speakers");
    EXPECT_EQ(NameOf(WAVE_MAPPER), "Front speakers");

    WAVEOUTCAPSA caps{};
    EXPECT_EQ(waveOutGetDevCapsA(2, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

TEST_F(ServerTest, FillsNoMoreOfTheRecordThanAsked)
{
    // The window asks for 50 bytes of the 52-byte record.
    WAVEOUTCAPSA caps;
    std::memset(&caps, 0xAB, sizeof caps);

    ASSERT_EQ(waveOutGetDevCapsA(1, &caps, 50), MMSYSERR_NOERROR);

    EXPECT_STREQ(caps.szPname, "Rear speakers");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&caps);
    EXPECT_EQ(bytes[50], 0xAB);
    EXPECT_EQ(bytes[51], 0xAB);
}

// A sink that comes while the program runs, with a description longer than
// the 31 bytes that a device name holds.
struct NameCase {
    const char* name;
    std::string description;
    std::string listed;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExtraSinkTest : public ServerTest, public ::testing::WithParamInterface<NameCase> {
protected:
    void TearDown() override
    {
        if (!module.empty())
            RunTool({"pactl", "unload-module", module});
        ServerTest::TearDown();
    }

    std::string module;
};

TEST_P(ExtraSinkTest, AppearsAsTheNextDeviceWithItsNameCutOnACharacter)
{
    const NameCase& c = GetParam();
    ASSERT_EQ(waveOutGetNumDevs(), 2u);

    module = ToolOutput({"pactl", "load-module", "module-null-sink", "sink_name=extra",
                     "sink_properties=\"device.description='" + c.description + "'\""});
    while (!module.empty() && module.back() == '\n')
        module.pop_back();
    ASSERT_FALSE(module.empty()) << "the server refused the extra sink";

    ASSERT_TRUE(Eventually([] { return waveOutGetNumDevs() == 3; }));
    EXPECT_EQ(NameOf(2), c.listed);
    EXPECT_EQ(NameOf(0), "Front speakers");

    ASSERT_EQ(RunTool({"pactl", "unload-module", module}), 0);
    module.clear();
    EXPECT_TRUE(Eventually([] { return waveOutGetNumDevs() == 2; }));
    EXPECT_EQ(NameOf(1), "Rear speakers");
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ExtraSinkTest,
    ::testing::Values(NameCase{"Short", "Trailer hitch", "Trailer hitch"},
                      NameCase{"Ascii", "Speakers-of-the-trailer-behind-the-car", "Speakers-of-the-trailer-behind-"},
                      // The euro sign would take bytes 29 to 31: it goes whole.
                      NameCase{"Multibyte", "Lautsprecher-hinten-links-abc\xE2\x82\xAC-Ende",
                               "Lautsprecher-hinten-links-abc"}),
    ByName());

// A handle that names no open device is refused and changes nothing.
TEST_F(ServerTest, RefusesHandlesOfNoOpenDevice)
{
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    HWAVEOUT closed = nullptr;
    ASSERT_EQ(waveOutOpen(&closed, 0, &format, nullptr, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(closed), MMSYSERR_NOERROR);

    char data[16] = {};
    for (HWAVEOUT handle : {closed, static_cast<HWAVEOUT>(nullptr)}) {
        WAVEHDR header{};
        header.lpData = data;
        header.dwBufferLength = sizeof data;
        header.dwFlags = WHDR_PREPARED;
        EXPECT_EQ(waveOutPrepareHeader(handle, &header, sizeof header), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutWrite(handle, &header, sizeof header), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutReset(handle), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutUnprepareHeader(handle, &header, sizeof header), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutClose(handle), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(header.dwFlags, WHDR_PREPARED);
    }
}

// A header must be prepared before it is written; the open device stays
// usable after the refusal.
TEST_F(ServerTest, RefusesAnUnpreparedBuffer)
{
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, 1, &format, nullptr, 0, 0), MMSYSERR_NOERROR);
    char data[64] = {};
    WAVEHDR header{};
    header.lpData = data;
    header.dwBufferLength = sizeof data;

    EXPECT_EQ(waveOutWrite(device, &header, sizeof header), WAVERR_UNPREPARED);
    EXPECT_EQ(header.dwFlags, 0u);

    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED);
    EXPECT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// A device reports on the sound server's thread, where a call into the layer
// would wait for itself: such a call is refused at once, with a code of its
// own rather than the one for no sound server.
TEST_F(ServerTest, RefusesACallFromTheServersThread)
{
    static std::atomic<MMRESULT> fromReport{MMSYSERR_NOERROR};
    static std::atomic<bool> reported{false};
    const WaveOutCallback report = [](HWAVEOUT, uint32_t message, uintptr_t, uintptr_t, uintptr_t) {
        if (message != WOM_DONE)
            return;
        fromReport = waveOutSetVolume(0, 0xFFFFFFFF);
        reported = true;
    };
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, 0, &format, report, 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    char data[4 * 441] = {};  // 10 ms of silence
    WAVEHDR header{};
    header.lpData = data;
    header.dwBufferLength = sizeof data;
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOERROR);

    EXPECT_TRUE(Eventually([] { return reported.load(); })) << "the sound was never reported done";
    EXPECT_EQ(fromReport.load(), MMSYSERR_ERROR);
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace soundtest
