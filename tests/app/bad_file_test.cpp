// Files chosen with "Browse..." that cannot be played: each playback request
// shows the system's message once, and the program goes on.
#include "combo_box.h"
#include "form1.h"
#include "modal_user.h"
#include "monitor_recorder.h"
#include "sound_server.h"
#include "wav_bytes.h"
#include "window_driver.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using soundtest::MonitorRecorder;

// Takes from this thread the power to open any file whatever its permissions
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), which the tests have when they run
// as root, so that the kernel refuses a file without read permission as it
// does to any user. Capabilities belong to a thread; the window's thread,
// which reads the sound files, is this one.
class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            ADD_FAILURE() << "capget failed";
        __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
        std::copy(std::begin(saved_), std::end(saved_), std::begin(reduced));
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (syscall(SYS_capset, &header_, reduced) != 0)
            ADD_FAILURE() << "capset failed";
    }
    ~WithoutReadOverride() { syscall(SYS_capset, &header_, saved_); }
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
};

struct BadFileRow {
    const char* name;
    wavtest::Bytes bytes;                              // the file when it is chosen
    std::function<void(const std::string&)> changed;  // what becomes of it afterwards
    const char* message;
};

void PrintTo(const BadFileRow& row, std::ostream* out)
{
    *out << row.name;
}

const wavtest::Bytes kTone = wavtest::ToneFile({.channels = 2}, soundtest::kRecordRate / 5);

const BadFileRow kBadFiles[] = {
    {"NotAWaveFile", {'R', 'I', 'F', 'F', ' ', 'n', 'o', 't', 'e', 's', '\n'}, nullptr, "Not a wave file"},
    {"EmptyFile", {}, nullptr, "Not a wave file"},
    {"FolderInItsPlace", kTone,
     [](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
     },
     "Error opening input file, rc = 21"},
    {"RemovedAfterItWasChosen", kTone, [](const std::string& path) { std::filesystem::remove(path); },
     "Error opening input file, rc = 2"},
    {"NoReadPermission", kTone, [](const std::string& path) { chmod(path.c_str(), 0); },
     "Error opening input file, rc = 13"},
};

// The window with a good sound already played on the front device, and a
// user who reads every message and chooses files in the dialog.
class BadFileTest : public ::testing::TestWithParam<BadFileRow> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(soundtest::PrivateServerConfigured()) << "run the window tests through scripts/test";
        ASSERT_TRUE(folder.isValid());
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        GlobalModule::DeviceID = 0;
        front = std::make_unique<MonitorRecorder>("front");
        ASSERT_TRUE(WaitUntil([&] { return front->Frames() >= soundtest::kRecordRate / 2; }));
    }

    void TearDown() override { GlobalModule::StopSound(); }

    std::string Write(const std::string& name, const wavtest::Bytes& bytes)
    {
        return wavtest::WriteFile(folder.path().toStdString(), name, bytes);
    }

    // "Browse...", and the file typed into the dialog.
    void Browse(const std::string& path)
    {
        user.AnswerFileDialog([&](QFileDialog& dialog) { ChooseInDialog(dialog, QString::fromStdString(path)); });
        driver.Click(driver.AtControl("Command2"));
        ASSERT_EQ(driver.Find<ComboBox>("Combo1")->Text().toStdString(), path);
    }

    // The request a warning tick makes, through "Test Sound", which the
    // window keeps hidden from the user.
    void Request() { driver.Find<QPushButton>("Command3")->click(); }

    bool Heard(size_t from)
    {
        return WaitUntil([&] {
            const std::vector<soundtest::Window> windows = soundtest::Windows(front->Samples(), from);
            return std::count_if(windows.begin(), windows.end(),
                                 [](const soundtest::Window& w) { return w.left > soundtest::kSounding; }) >= 10;
        });
    }

    QTemporaryDir folder;
    Form1 form;
    WindowDriver driver{form};
    ModalUser user;
    std::unique_ptr<MonitorRecorder> front;
};

TEST_P(BadFileTest, EachRequestShowsItsMessageOnceAndTheProgramGoesOn)
{
    const BadFileRow& row = GetParam();
    Browse(Write("earlier.wav", kTone));
    Request();
    ASSERT_TRUE(Heard(0));
    ASSERT_TRUE(user.Messages().empty()) << user.Messages().front();

    const std::string bad = Write("bad.wav", row.bytes);
    Browse(bad);
    EXPECT_TRUE(user.Messages().empty()) << "Browse reads nothing: " << user.Messages().front();
    if (row.changed)
        row.changed(bad);
    {
        WithoutReadOverride asAnyUser;
        Request();
        Request();
    }
    EXPECT_EQ(user.Messages(), (std::vector<std::string>{row.message, row.message}));

    // Another file, chosen afterwards, plays.
    Browse(Write("good.wav", kTone));
    const size_t from = front->Frames();
    Request();
    EXPECT_TRUE(Heard(from));
    EXPECT_EQ(user.Messages().size(), 2u);
    EXPECT_FALSE(user.GaveUp());
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
