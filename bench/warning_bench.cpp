// Figures 4 and 5: what an hour of warning costs. One window, offscreen,
// with the warning sounds of the program's folder and the private server's
// devices, goes through four states in one process:
//
//   at rest       its warning timer stopped                  20 s of CPU
//   out of range  the obstacle where it starts, ticks every 100 ms  20 s
//   warning       the obstacle touching the car's front, a beep
//                 every 100 ms: CPU over 20 s from the 30th tick on,
//                 resident memory and open files after 30 and after
//                 3,000 in-range ticks
//
// CPU is the process's own, all threads, user and system (getrusage), as a
// share of one core over the wall time. The obstacle is put in place by a
// real press and release through the window. A recorder (record-sinks,
// another process, so that its work counts in no figure) listens on the
// front sink's monitor throughout, so that the null sink plays in real time
// as a sound card does, instead of seconds ahead.
//
//   warning_bench [--seconds=S] [--ticks=N]
//
// Prints table rows on standard output (bench_table.h), progress on
// standard error.
#include "bench_table.h"
#include "window_driver.h"

#include "desktop.h"
#include "form1.h"
#include "global_memory.h"
#include "interval_timer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr int kFirstSnapshotTicks = 30;

// The window, counting the playback requests of its ticks and keeping the
// messages it would show: a message box would stop the run.
class CountingForm : public Form1 {
public:
    void PlaySound(const std::string& sWavFile) override
    {
        Form1::PlaySound(sWavFile);
        ++requests;
        if (GlobalModule::SoundPlaying == GlobalModule::kFalse)
            ++silent;
        if (onRequest)
            onRequest();
    }

    void ShowMessage(const std::string& text) override
    {
        ++messages;
        std::fprintf(stderr, "warning_bench: the window would say: %s\n", text.c_str());
    }

    int requests = 0;
    int silent = 0;
    int messages = 0;
    std::function<void()> onRequest;
};

// record-sinks on the monitor of the front sink, into a folder of its own
// that goes with it; it dies with this process.
class Listener {
public:
    Listener() : folder_(std::filesystem::temp_directory_path() / ("kormel-bench-listener-" + std::to_string(getpid())))
    {
        // Made before the fork: the child only calls what is safe in a copy
        // of a process with threads.
        const std::string ready = (folder_ / "ready").string();
        const std::string readyOption = "--ready-file=" + ready;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execl(RECORD_SINKS, RECORD_SINKS, "--latency-msec=20", "--warm-up=0", readyOption.c_str(), folder_.c_str(),
                  "front", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 300 && pid_ > 0 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!std::filesystem::exists(ready))
            std::fprintf(stderr, "warning_bench: the recorder of the front sink did not start\n");
    }
    ~Listener()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Serves the window's events for `seconds` and returns the process's CPU
// over that time as a percentage of one core.
double CpuPercentOver(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    loop.exec();
    const double cpu = CpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 100 * cpu / wall;
}

void Serve(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves events until the window has made `count` playback requests in all;
// false when that took longer than a generous bound.
bool ServeUntilRequests(CountingForm& form, int count)
{
    if (form.requests >= count)
        return true;
    QEventLoop loop;
    form.onRequest = [&] {
        if (form.requests >= count)
            loop.quit();
    };
    // 100 ms a tick, and as much again for a busy machine.
    QTimer::singleShot(std::max(10'000, (count - form.requests) * 200), &loop, &QEventLoop::quit);
    loop.exec();
    form.onRequest = nullptr;
    return form.requests >= count;
}

struct Snapshot {
    double residentKiB = 0;
    int openFiles = 0;
};

Snapshot Take()
{
    Snapshot snapshot;
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    snapshot.residentKiB = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            if (entry->d_name[0] != '.')
                ++snapshot.openFiles;
        }
        closedir(fds);
        --snapshot.openFiles;  // the listing's own
    }
    return snapshot;
}

std::string Percent(double value)
{
    return bench::Fixed(value, 2) + " %";
}

std::string MiB(double kib)
{
    return bench::Fixed(kib / 1024, 1) + " MiB";
}

int Option(int argc, char** argv, const char* name, int fallback)
{
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return std::stoi(argv[i] + prefix.size());
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = Option(argc, argv, "seconds", 20);
    const int ticks = Option(argc, argv, "ticks", 3000);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Desktop::PrepareApplication();
    QApplication application(argc, argv);
    const Listener listener;
    CountingForm form;
    form.Start();
    while (!form.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    WindowDriver driver(form);
    auto* timer = driver.Find<IntervalTimer>("Timer1");

    // At rest: the same process and window, its timer stopped.
    timer->SetEnabled(false);
    Serve(2);
    std::fprintf(stderr, "warning_bench: at rest, %d s\n", seconds);
    const double rest = CpuPercentOver(seconds);

    // Out of range: the obstacle where it starts; the first tick comes after
    // the 1000 ms of the start, then every 100 ms.
    timer->SetEnabled(true);
    Serve(2);
    std::fprintf(stderr, "warning_bench: out of range, %d s\n", seconds);
    const double outOfRange = CpuPercentOver(seconds);
    const int outOfRangeRequests = form.requests;

    // Warning: touching the front of the car, so every tick comes after
    // 100 ms and plays the first sound of the program's folder.
    driver.Click(driver.AtPicture(2262, 1080));
    if (!ServeUntilRequests(form, kFirstSnapshotTicks)) {
        std::fprintf(stderr, "warning_bench: the obstacle does not warn\n");
        return 1;
    }
    const Snapshot early = Take();
    std::fprintf(stderr, "warning_bench: warning, %d s\n", seconds);
    const int before = form.requests;
    const double warning = CpuPercentOver(seconds);
    const double interval = 1000.0 * seconds / std::max(1, form.requests - before);
    std::fprintf(stderr, "warning_bench: %d ticks in %d s, one every %.1f ms; on to %d ticks\n",
                 form.requests - before, seconds, interval, ticks);
    if (!ServeUntilRequests(form, ticks)) {
        std::fprintf(stderr, "warning_bench: only %d ticks\n", form.requests);
        return 1;
    }
    const Snapshot late = Take();
    timer->SetEnabled(false);
    GlobalModule::StopSound();
    if (outOfRangeRequests != 0 || form.silent != 0 || form.messages != 0) {
        std::fprintf(stderr, "warning_bench: %d requests out of range, %d not played, %d messages\n",
                     outOfRangeRequests, form.silent, form.messages);
        return 1;
    }

    bench::PrintRow({"4", "CPU, obstacle out of range (ticks every 100 ms), " + std::to_string(seconds) + " s",
                     Percent(outOfRange) + " of a core", "at rest, timer stopped: " + Percent(rest),
                     bench::Ratio(outOfRange, rest), "<= 0.5 %", bench::Holds(outOfRange <= 0.5)});
    bench::PrintRow({"4", "CPU, warning every " + bench::Fixed(interval, 0) + " ms, " + std::to_string(seconds) + " s",
                     Percent(warning) + " of a core", "at rest, timer stopped: " + Percent(rest),
                     bench::Ratio(warning, rest), "<= 3 %", bench::Holds(warning <= 3)});
    const double growth = late.residentKiB - early.residentKiB;
    bench::PrintRow({"5", "resident memory after " + std::to_string(ticks) + " in-range ticks",
                     MiB(late.residentKiB) + " (" + (growth >= 0 ? "+" : "") + bench::Fixed(growth, 0) + " KiB)",
                     "after " + std::to_string(kFirstSnapshotTicks) + " ticks: " + MiB(early.residentKiB),
                     bench::Ratio(late.residentKiB, early.residentKiB), "grows <= 1 MiB",
                     bench::Holds(growth <= 1024)});
    bench::PrintRow({"5", "open files after " + std::to_string(ticks) + " in-range ticks",
                     std::to_string(late.openFiles),
                     "after " + std::to_string(kFirstSnapshotTicks) + " ticks: " + std::to_string(early.openFiles),
                     "-", "unchanged", bench::Holds(late.openFiles == early.openFiles)});
    std::fprintf(stderr, "warning_bench: sample blocks in use at the end: %zu\n", GlobalBlocksInUse());
    return 0;
}
