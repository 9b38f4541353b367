// The texts that the user sees for the device layer's codes.
#include "wave_out.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct TextCase {
    MMRESULT code;
    // Passed as the buffer's size and used as the index of the first byte that must stay
    // untouched, so a row may not exceed the 210 bytes of the test's buffer.
    uint32_t size;
    // Checked apart from the text, because an unknown code such as 12345 returns an error and
    // still fills in a general message.
    MMRESULT result;
    const char* text;
};

class ErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorTextTest, WritesTheTextNulEndedWithinTheGivenSize)
{
    const TextCase& c = GetParam();
    // Ten bytes more than the largest size in the table, so a row of 200 still has bytes 200 to
    // 209 to show an overrun.
    char buffer[210];
    // The fill holds no NUL, so the string comparison below matches only if the call ended the
    // text itself.
    std::memset(buffer, '#', sizeof buffer);

    EXPECT_EQ(waveOutGetErrorTextA(c.code, buffer, c.size), c.result);

    EXPECT_STREQ(buffer, c.text);
    // Nothing past the given size is touched.
    for (size_t i = c.size; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], '#') << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorTextTest,
    ::testing::Values(TextCase{MMSYSERR_NODRIVER, 200, MMSYSERR_NOERROR, "No sound server is running"},
                      TextCase{MMSYSERR_BADDEVICEID, 200, MMSYSERR_NOERROR, "There is no sound device with this number"},
                      TextCase{WAVERR_BADFORMAT, 200, MMSYSERR_NOERROR, "The sound device cannot play this format"},
                      TextCase{MMSYSERR_SERVERLOST, 200, MMSYSERR_NOERROR, "The connection to the sound server was lost"},
                      TextCase{MMSYSERR_NOTANSWERING, 200, MMSYSERR_NOERROR, "The sound server is not answering"},
                      TextCase{MMSYSERR_DEVICEREMOVED, 200, MMSYSERR_NOERROR, "The sound device was removed"},
                      TextCase{MMSYSERR_SERVERREFUSED, 200, MMSYSERR_NOERROR,
                               "The sound server refused the connection"},
                      // Cut to the size, the NUL included.
                      TextCase{MMSYSERR_NODRIVER, 6, MMSYSERR_NOERROR, "No so"},
                      TextCase{MMSYSERR_NODRIVER, 1, MMSYSERR_NOERROR, ""},
                      TextCase{12345, 200, MMSYSERR_BADERRNUM, "The sound device reported an unknown error"}));

TEST(ErrorText, RefusesNoRoom)
{
    // Filled with a visible character so that even a lone NUL written despite the size of 0 would
    // show in the first byte.
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(waveOutGetErrorTextA(MMSYSERR_NODRIVER, buffer, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(waveOutGetErrorTextA(MMSYSERR_NODRIVER, nullptr, 200), MMSYSERR_INVALPARAM);
}

}  // namespace
