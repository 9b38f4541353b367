// Every kind of file a user can pick as the sound file, played by the window:
// each playback request shows the system's message once and returns within a
// second, the previous sound plays in place of a file that does not load,
// and a good file chosen afterwards plays. A device typed into "Browse..."
// while the obstacle is in range warns once per request, and the window
// keeps answering.
#include "combo_box.h"
#include "form1.h"
#include "load_file_kinds.h"
#include "modal_user.h"
#include "recorded_windows.h"
#include "sound_server.h"
#include "temp_files.h"
#include "test_seams.h"
#include "window_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using soundtest::FileKind;

// Each sound its own pitch, so that what is heard names the file: the sound
// played before, and a good file chosen afterwards; the files that load play
// at soundtest::kOwnHertz.
constexpr double kPreviousHertz = 500;
constexpr double kGoodHertz = 1000;

wav::Bytes Tone(double hertz)
{
    return wav::ToneFile({.channels = 2}, soundtest::kRecordRate / 5, hertz);
}

// The window with a good sound already played on the front device, and a
// user who reads every message and chooses files in the dialog.
class BadFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(soundtest::PrivateServerConfigured()) << "run the window tests through scripts/test";
        ASSERT_TRUE(folder.isValid());
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        GlobalModule::DeviceID = 0;
        front = std::make_unique<SinkRecorder>("front");
        ASSERT_TRUE(WaitUntil([&] { return front->Frames() >= soundtest::kRecordRate / 2; }));
        Browse(Write("earlier.wav", Tone(kPreviousHertz)));
        Request();
        ASSERT_TRUE(Heard(0, kPreviousHertz));
        ASSERT_TRUE(user.Messages().empty()) << user.Messages().front();
    }

    void TearDown() override { GlobalModule::StopSound(); }

    std::string Folder() const { return folder.path().toStdString(); }

    std::string Write(const std::string& name, const wav::Bytes& bytes)
    {
        return soundtest::WriteFile(Folder(), name, bytes);
    }

    // "Browse...", and the file typed into the dialog.
    void Browse(const std::string& path)
    {
        user.AnswerFileDialog([&](QFileDialog& dialog) { ChooseInDialog(dialog, QString::fromStdString(path)); });
        driver.Click(driver.AtControl("Command2"));
        ASSERT_EQ(driver.Find<ComboBox>("Combo1")->Text().toStdString(), path);
    }

    // A file of the program's folder, listed and selected.
    void Select(const std::string& path)
    {
        auto* list = driver.Find<ComboBox>("Combo1");
        list->AddItem(QString::fromStdString(path));
        list->SetListIndex(static_cast<int16_t>(list->ListCount() - 1));
    }

    // The request a warning tick makes, through "Test Sound", which the
    // window keeps hidden from the user.
    void Request() { driver.Find<QPushButton>("Command3")->click(); }

    // 100 ms of a tone of `hertz` on the front sink after frame `from`.
    bool Heard(size_t from, double hertz)
    {
        const int crossings = static_cast<int>(std::lround(hertz / 100));
        return WaitUntil([&] {
            const std::vector<soundtest::Window> windows = soundtest::Windows(front->Samples(), from);
            return std::count_if(windows.begin(), windows.end(), [&](const soundtest::Window& w) {
                       return w.left > soundtest::kSounding && std::abs(w.leftCrossings - crossings) <= 1;
                   }) >= 10;
        });
    }

    // A good file, chosen after the bad one, plays, and says nothing.
    void GoodFilePlaysAfterwards()
    {
        Browse(Write("good.wav", Tone(kGoodHertz)));
        const size_t messages = user.Messages().size();
        const size_t from = front->Frames();
        Request();
        EXPECT_TRUE(Heard(from, kGoodHertz));
        EXPECT_EQ(user.Messages().size(), messages);
        EXPECT_FALSE(user.GaveUp());
    }

    QTemporaryDir folder;
    Form1 form;
    WindowDriver driver{form};
    ModalUser user;
    std::unique_ptr<SinkRecorder> front;
};

class FileKindTable : public BadFileTest, public ::testing::WithParamInterface<FileKind> {};

TEST_P(FileKindTable, EachRequestShowsItsMessageOnceAndPlaysThePreviousSound)
{
    const FileKind& kind = GetParam();
    const std::string path = kind.make(Folder());
    Select(path);
    const uint64_t fileBytes = soundtest::RegularFileBytes(path);
    const size_t from = front->Frames();
    {
        soundtest::WithoutReadOverride asAnyUser;
        for (int request = 0; request < 2; ++request) {
            // A request answers in a fraction of a second; 10 s (scaled
            // under a sanitizer) only ends a hang. Its cost is the reads.
            soundtest::HangGuard guard(10);
            const MmioReadTally before = mmioReadsSoFar();
            Request();
            const MmioReadTally after = mmioReadsSoFar();
            EXPECT_LE(after.reads - before.reads, soundtest::MostReads(fileBytes)) << "request " << request;
            EXPECT_LE(after.bytes - before.bytes, soundtest::MostBytesRead(fileBytes)) << "request " << request;
        }
    }

    if (kind.message)
        EXPECT_EQ(user.Messages(), (std::vector<std::string>{kind.message, kind.message}));
    else
        EXPECT_TRUE(user.Messages().empty()) << user.Messages().front();
    EXPECT_TRUE(Heard(from, kind.message ? kPreviousHertz : soundtest::kOwnHertz));
    GoodFilePlaysAfterwards();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKindTable, ::testing::ValuesIn(soundtest::kFileKinds),
                         [](const auto& row) { return std::string(row.param.name); });

// The device typed into "Browse...", then the obstacle held in range: every
// tick's request shows the open's message, alone, and plays the previous
// sound; the window serves its events throughout.
TEST_F(BadFileTest, DeviceTypedIntoBrowseWarnsOncePerRequestAndTheWindowAnswers)
{
    const FileKind& device = soundtest::KindNamed("CharacterDevice");
    Browse(device.make(Folder()));
    EXPECT_TRUE(user.Messages().empty()) << "Browse reads nothing: " << user.Messages().front();

    // A beat every 20 ms; the longest the window went without serving one.
    QElapsedTimer sinceBeat;
    qint64 longestGap = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceBeat.restart());
    });
    sinceBeat.start();
    beat.start(20);

    const size_t from = front->Frames();
    driver.Press(driver.AtPicture(2265, 1005));  // 75 in front of the car
    ASSERT_TRUE(WaitUntil([&] { return user.Messages().size() >= 4; }));
    EXPECT_TRUE(Heard(from, kPreviousHertz));
    // The obstacle put out of range: the requests stop. A message that opens
    // while the button is held ends the drag, and one open would keep the
    // input from the window: the user lets go and clicks where none is open.
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    driver.Release(driver.AtPicture(2265, 1005));
    driver.Click(driver.AtPicture(2265, 420));
    const size_t messages = user.Messages().size();
    // Time for a request that should not come; a slower machine can only let
    // fewer come, never fail the check falsely.
    QTest::qWait(500);
    ASSERT_EQ(user.Messages().size(), messages) << "the requests went on out of range";
    beat.stop();

    EXPECT_EQ(std::count(user.Messages().begin(), user.Messages().end(), std::string(device.message)),
              static_cast<long>(user.Messages().size()))
        << "another message than the open's";
    EXPECT_EQ(user.MostOpenAtOnce(), 1);
    // The window serves a beat every 20 ms; a request that read the device
    // would hold it for good. A second (scaled under a sanitizer) is fifty
    // beats: only a wait on the file, not a slow machine, misses them.
    EXPECT_LT(longestGap, 1000 * static_cast<qint64>(soundtest::kSlowdown));
    GoodFilePlaysAfterwards();
}

}  // namespace
