// The program started from a folder of its own: which WAV files it lists and
// loads, what the user sees when the first one cannot be read, and "Exit".
#include "temp_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// What one run of the program left behind. The defaults stand for a run that did not finish within
// the time limit: a status of -1 can never pass the tests' check for 0.
struct Outcome {
    int status = -1;
    bool crashed = false;
    std::string output;
};

// Copies the probe into `folder` as the program.
QString InstallProgram(const QString& folder)
{
    const QString program = folder + QStringLiteral("/kormel-obstacle");
    EXPECT_TRUE(QFile::copy(QStringLiteral(KORMEL_PROBE_PATH), program));
    return program;
}

// Runs the program to its end in the given current folder. Its standard error goes straight to
// that of the tests, so `output` holds standard output alone, which is what Says searches.
Outcome Start(const QString& program, const QString& currentFolder, const QStringList& arguments = {})
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(currentFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    Outcome run;
    // The wait also fails when the program could not be started at all; both cases return the
    // untouched defaults. After kill() the second wait lets the process end before its QProcess is
    // destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // An exit code means something only after a normal exit, so a crash is recorded apart from it.
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.status = process.exitCode();
    run.output = process.readAllStandardOutput().toStdString();
    return run;
}

// The newline is part of the search, so a line must end where expected: "EndSample: 30" is not
// found in "EndSample: 300". The start is not tied to the start of a line.
bool Says(const Outcome& run, const std::string& line)
{
    return run.output.find(line + "\n") != std::string::npos;
}

// Gives each test an empty folder of its own, deleted with the fixture; the tests name their files
// relative to it.
class ProgramFolder : public ::testing::Test {
protected:
    QString Path(const QString& relative) const { return root.filePath(relative); }
    void Write(const QString& relative, const wav::Bytes& bytes) const
    {
        const QFileInfo file(Path(relative));
        soundtest::WriteFile(file.path().toStdString(), file.fileName().toStdString(), bytes);
    }
    // The path with symbolic links resolved, since the temporary folder may itself lie behind one.
    // The folder must exist, or the result is empty.
    std::string Canonical(const QString& relative) const
    {
        return QDir(Path(relative)).canonicalPath().toStdString();
    }

    QTemporaryDir root;
};

TEST_F(ProgramFolder, ListsTheWaveFilesOfTheProgramsOwnFolderAndLoadsTheFirst)
{
    // A folder whose name ends like a sound file: it must not appear in the list. mkpath creates
    // "program" on the way.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("program/d.wav")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("elsewhere")));
    const QString program = InstallProgram(Path(QStringLiteral("program")));
    // Each tone has a length of its own, so the EndSample line tells which file was loaded: 300
    // can only be .c.wav.
    Write(QStringLiteral("program/b.wav"), wav::ToneFile({}, 100));
    Write(QStringLiteral("program/A.WAV"), wav::ToneFile({}, 200));
    Write(QStringLiteral("program/.c.wav"), wav::ToneFile({}, 300));
    Write(QStringLiteral("program/notes.txt"), wav::Bytes{'h', 'i'});
    Write(QStringLiteral("program/e.wavx"), wav::Bytes{'h', 'i'});
    // This file would be listed if the program took its folder from the link or from the current
    // folder.
    Write(QStringLiteral("elsewhere/z.wav"), wav::ToneFile({}, 400));
    // Started through a link from another folder, which is also current.
    const QString link = Path(QStringLiteral("elsewhere/obstacle"));
    ASSERT_TRUE(QFile::link(program, link));

    const Outcome run = Start(link, Path(QStringLiteral("elsewhere")));

    ASSERT_EQ(run.status, 0) << run.output;
    const std::string folder = Canonical(QStringLiteral("program"));
    EXPECT_TRUE(Says(run, "AppPath: " + folder)) << run.output;
    EXPECT_TRUE(Says(run, "current folder: " + folder)) << run.output;
    // The hidden file and the upper-case extension both count, while d.wav, notes.txt and e.wavx
    // are left out.
    EXPECT_TRUE(Says(run, "Combo1: .c.wav|A.WAV|b.wav")) << run.output;
    EXPECT_TRUE(Says(run, "selected: 0")) << run.output;
    EXPECT_TRUE(Says(run, "SoundLoaded: -1")) << run.output;
    EXPECT_TRUE(Says(run, "EndSample: 300")) << run.output;
    EXPECT_EQ(run.output.find("message:"), std::string::npos) << run.output;
}

TEST_F(ProgramFolder, FirstFileThatIsNoSoundIsReportedBeforeTheWindowShows)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("program")));
    const QString program = InstallProgram(Path(QStringLiteral("program")));
    Write(QStringLiteral("program/a.wav"), wav::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
    Write(QStringLiteral("program/b.wav"), wav::ToneFile({}, 100));

    const Outcome run = Start(program, root.path());

    ASSERT_EQ(run.status, 0) << run.output;
    // The message line itself says whether the window was showing at that moment.
    const auto message = run.output.find("message: Not a wave file | window shown: no\n");
    const auto shown = run.output.find("window shown: yes\n");
    // Both lines must be found before their places are compared: npos is the largest value, so a
    // missing second line would pass as coming later.
    ASSERT_NE(message, std::string::npos) << run.output;
    ASSERT_NE(shown, std::string::npos) << run.output;
    EXPECT_LT(message, shown);
    EXPECT_TRUE(Says(run, "Combo1: a.wav|b.wav")) << run.output;
    // The program does not go on to b.wav, which would have given an EndSample of 100.
    EXPECT_TRUE(Says(run, "SoundLoaded: 0")) << run.output;
    EXPECT_TRUE(Says(run, "EndSample: 0")) << run.output;
}

// "Exit" ends the process at once: the balance set by the drag stays, no
// close, terminate or exit handler runs, and what was written is not lost.
TEST_F(ProgramFolder, ExitEndsTheProgramAtOnce)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("program")));
    const QString program = InstallProgram(Path(QStringLiteral("program")));

    const Outcome run = Start(program, root.path(), {QStringLiteral("exit")});

    // A run stopped by the time limit also leaves `crashed` false; the status check after it
    // catches that case.
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Says(run, "levels before Exit: 0000ffff")) << run.output;
    // Empty output would pass these three checks too; the levels line above shows that the run got
    // as far as Exit.
    EXPECT_EQ(run.output.find("close event"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("exit function ran"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Exit returned"), std::string::npos) << run.output;
}

}  // namespace
