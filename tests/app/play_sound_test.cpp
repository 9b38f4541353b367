// Playing a sound file from the window: which file a name stands for, and
// the file chosen with "Browse..." played by "Test Sound", judged by what the
// private server's front sink plays.
#include "combo_box.h"
#include "form1.h"
#include "global_module.h"
#include "modal_user.h"
#include "recorded_windows.h"
#include "temp_files.h"
#include "wave_out.h"
#include "window_driver.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBothFull = 0xFFFFFFFF;

// Each file a tone of its own pitch, so that what is heard names the file.
wav::Bytes Tone(double hertz)
{
    return wav::ToneFile({.channels = 2}, soundtest::kRecordRate / 5, hertz);
}

// The pitch of what `recorder` took in after frame `from`, in Hz: the median
// of its sounding 10 ms windows, once 150 ms of sound has come; 0 if none.
int PitchHeard(const SinkRecorder& recorder, size_t from)
{
    std::vector<int> crossings;
    WaitUntil([&] {
        crossings.clear();
        for (const soundtest::Window& window : soundtest::Windows(recorder.Samples(), from)) {
            if (window.left > soundtest::kSounding)
                crossings.push_back(window.leftCrossings);
        }
        return crossings.size() >= 15;
    });
    if (crossings.empty())
        return 0;
    std::nth_element(crossings.begin(), crossings.begin() + crossings.size() / 2, crossings.end());
    return crossings[crossings.size() / 2] * 100;
}

bool SilentAfter(const SinkRecorder& recorder, size_t from)
{
    for (const soundtest::Window& window : soundtest::Windows(recorder.Samples(), from)) {
        if (window.left > soundtest::kSilent || window.right > soundtest::kSilent)
            return false;
    }
    return true;
}

// A window playing on the front device at full level, recorders on both
// sinks, and three folders: the program's, the current one and another.
class PlayingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programFolder.isValid() && currentFolder.isValid() && otherFolder.isValid());
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The tests' own program folder is shared with other tests; the
        // window is given one of this test's own.
        form.AppPath = programFolder.path().toStdString();
        startFolder = std::filesystem::current_path();
        std::filesystem::current_path(currentFolder.path().toStdString());

        GlobalModule::StopSound();
        GlobalModule::DeviceID = 0;
        waveOutSetVolume(0, kBothFull);
        front = std::make_unique<SinkRecorder>("front");
        rear = std::make_unique<SinkRecorder>("rear");
        // A fresh server can deliver the first fraction of a second late.
        ASSERT_TRUE(front->WaitForFrames(soundtest::kRecordRate / 2, std::chrono::seconds(20)));
        ASSERT_TRUE(rear->WaitForFrames(soundtest::kRecordRate / 2, std::chrono::seconds(20)));
    }

    void TearDown() override
    {
        GlobalModule::StopSound();
        std::filesystem::current_path(startFolder);
    }

    static std::string Write(const QTemporaryDir& folder, const std::string& name, const wav::Bytes& bytes)
    {
        const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / name;
        std::filesystem::create_directories(path.parent_path());
        return soundtest::WriteFile(path.parent_path().string(), path.filename().string(), bytes);
    }

    // Plays `name` and gives the pitch heard on the front sink after it.
    int Play(const std::string& name)
    {
        const size_t from = front->Frames();
        form.PlaySound(name);
        return PitchHeard(*front, from);
    }

    // Waits until the sound in progress has played to its end.
    static bool PlayedOut()
    {
        return WaitUntil([] { return GlobalModule::SoundPlaying.load() == GlobalModule::kFalse; });
    }

    QTemporaryDir programFolder;
    QTemporaryDir currentFolder;
    QTemporaryDir otherFolder;
    std::filesystem::path startFolder;
    Form1 form;
    WindowDriver driver{form};
    ModalUser user;
    std::unique_ptr<SinkRecorder> front;
    std::unique_ptr<SinkRecorder> rear;
};

// ---- Which file a name stands for ----------------------------------------

struct NameRow {
    const char* name;
    const char* sWavFile;  // "<other>" stands for the other folder
    int heard;             // Hz
    std::vector<std::string> messages;
};

void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.name;
}

const NameRow kNames[] = {
    {"BareNameFromTheProgramsFolder", "tone.wav", 1000, {}},
    {"NameWithAFolderFromTheCurrentFolder", "sub/tone.wav", 1500, {}},
    {"FullPathAsItStands", "<other>/tone.wav", 2500, {}},
    // The program's folder itself cannot be read: the sound loaded before
    // plays again.
    {"EmptyNameGivesTheProgramsFolder", "", 3000, {"Error opening input file, rc = 21"}},
};

class NameTable : public PlayingTest, public ::testing::WithParamInterface<NameRow> {};

// The same names lie in the program's and the current folder, each with a
// different tone.
TEST_P(NameTable, PlaysTheFileTheNameStandsFor)
{
    const NameRow& row = GetParam();
    Write(programFolder, "tone.wav", Tone(1000));
    Write(currentFolder, "tone.wav", Tone(500));
    Write(currentFolder, "sub/tone.wav", Tone(1500));
    Write(programFolder, "sub/tone.wav", Tone(2000));
    Write(otherFolder, "tone.wav", Tone(2500));
    const std::string earlier = Write(otherFolder, "earlier.wav", Tone(3000));
    ASSERT_EQ(Play(earlier), 3000);
    ASSERT_TRUE(PlayedOut());

    std::string sWavFile = row.sWavFile;
    if (sWavFile.starts_with("<other>"))
        sWavFile.replace(0, 7, otherFolder.path().toStdString());
    EXPECT_EQ(Play(sWavFile), row.heard);
    EXPECT_EQ(user.Messages(), row.messages);
}

INSTANTIATE_TEST_SUITE_P(Rows, NameTable, ::testing::ValuesIn(kNames),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Browse, then Test Sound -----------------------------------------------

// Browse neither checks nor loads the file: a file that is no sound at all is
// added without a message. Test Sound then reads it as it is by then.
TEST_F(PlayingTest, BrowsedFileIsReadOnlyWhenTestSoundPlaysIt)
{
    const std::string horn = Write(otherFolder, "horn.wav", {'n', 'o', 't', ' ', 'y', 'e', 't'});
    user.AnswerFileDialog([&](QFileDialog& dialog) { ChooseInDialog(dialog, QString::fromStdString(horn)); });
    driver.Click(driver.AtControl("Command2"));
    ASSERT_EQ(driver.Find<ComboBox>("Combo1")->Text().toStdString(), horn);
    EXPECT_TRUE(user.Messages().empty()) << user.Messages().front();

    Write(otherFolder, "horn.wav", Tone(1500));
    const size_t frontFrom = front->Frames();
    const size_t rearFrom = rear->Frames();
    driver.Find<QPushButton>("Command3")->click();  // hidden: no user can reach it

    EXPECT_EQ(PitchHeard(*front, frontFrom), 1500);
    EXPECT_TRUE(SilentAfter(*rear, rearFrom));
    EXPECT_TRUE(user.Messages().empty()) << user.Messages().front();
    EXPECT_FALSE(user.GaveUp());
}

}  // namespace
