#include "desktop.h"

#include "failure_log.h"
#include "layer_texts.h"
#include "product.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

// The built-in icon's resource lives in this static library: naming it here
// keeps it in every program that links the library.
static void LoadProgramIconResource()
{
    Q_INIT_RESOURCE(kormel_icon);
}

namespace {

// The window's own lines of failures that show as nothing but an empty list,
// as the sound layer's do (failure_log.h): off unless QT_LOGGING_RULES turns
// on the category's debug lines.
Q_LOGGING_CATEGORY(windowFailures, "kormel.app", QtInfoMsg)

void LogFolderFailure(const char* ask, const std::string& folder, const std::string& cause)
{
    qCDebug(windowFailures).noquote() << QString::fromStdString(ask + (" \"" + folder + "\": ") + cause);
}

}  // namespace

namespace Desktop {

QIcon ProgramIcon()
{
    LoadProgramIconResource();
    return QIcon::fromTheme(QString::fromUtf8(Product::kIconName), QIcon(QStringLiteral(":/kormel/icon.svg")));
}

void PrepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
}

void Yield()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ShowMessageBox(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, LayerTexts::ProgramTitle(), text, QMessageBox::Ok, owner);
    // Some desktops' styles put an icon on every dialog button; this one
    // has none.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    // Application-modal, so that no input reaches the window while the user
    // reads; exec() keeps serving events, the ticks of Timer1 among them.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString FormatNumber(double value)
{
    // std::llround rounds halves away from zero; a value that rounds to zero
    // shows as "0", never "-0".
    const long long whole = std::llround(value);
    return QString::number(whole);
}

std::string ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        LogFolderFailure("find the program's folder from", "/proc/self/exe", error.message());
        return {};
    }
    return exe.parent_path().string();
}

bool MakeCurrentFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (::chdir(folder.c_str()) != 0) {
        LogFolderFailure("make the current folder", folder, ErrnoText(errno));
        return false;
    }
    return true;
}

namespace {

bool HasWaveSuffix(const char* name)
{
    static constexpr std::size_t kSuffix = 4;  // ".wav"
    const std::size_t length = std::strlen(name);
    return length >= kSuffix && ::strcasecmp(name + length - kSuffix, ".wav") == 0;
}

// A file, or a link to one; folders and other kinds are left out.
bool IsFile(int folderFd, const char* name)
{
    struct stat info {};
    return ::fstatat(folderFd, name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::vector<std::string> ListWaveFiles(const std::string& folder)
{
    std::vector<std::string> names;
    // No folder: ProgramFolder has told why.
    if (folder.empty())
        return names;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        LogFolderFailure("list the WAV files of", folder, ErrnoText(errno));
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (HasWaveSuffix(entry->d_name) && IsFile(::dirfd(dir.get()), entry->d_name))
            names.emplace_back(entry->d_name);
    }
    // The folder's own order is arbitrary; by name, the first file (the one
    // loaded at start-up) is the same on every run.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = ::strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

void EndAtOnce()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace Desktop
