// Figure 2: LoadWave of a 4 KiB, 64 KiB and 8 MiB WAV file from a warm page
// cache, and of a 16 MiB file of 8-byte chunks before its "fmt " chunk,
// against reading the same file whole into memory with one read(). Both drop
// the block of the previous round before they take a new one, as a warning
// tick does.
//
//   load_wave_bench [google benchmark options]
//
// Prints table rows on standard output (bench_table.h), Google Benchmark's
// own report on standard error.
#include "bench_table.h"
#include "median_reporter.h"
#include "wav_writer.h"

#include "global_memory.h"
#include "global_module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = 44;  // RIFF, "fmt " of 16 bytes, "data" header
constexpr int kRepetitions = 9;

struct BenchFile {
    size_t bytes;       // the whole file
    size_t tinyChunks;  // empty 8-byte chunks between "WAVE" and "fmt "
    const char* what;
    double target;      // LoadWave's time at most this many times the read's
    const char* why;    // the code is left as it is where the target is missed
};

// Why a plain file may load a little slower than one read of it.
constexpr const char* kPlainFileWhy =
    "LoadWave reads the file's head before its data, a system call more than the peer, and its block is "
    "zero-filled, as every block of the sound state is; a warning loads the file once a tick, and a tick "
    "comes every 100 ms or more.";

// A beep, a long chirp, a long recording; and a file that is all chunk
// headers, whose load must not cost a call per chunk.
const BenchFile kFiles[] = {
    {4 * 1024, 0, "a 4 KiB file", 1.15, kPlainFileWhy},
    {64 * 1024, 0, "a 64 KiB file", 1.15, kPlainFileWhy},
    {8 * 1024 * 1024, 0, "a 8 MiB file", 1.15, kPlainFileWhy},
    {16 * 1024 * 1024, (16 * 1024 * 1024 - 4096) / 8, "a 16 MiB file of 8-byte chunks", 2.0,
     "The headers are read through a window of the file, one read call per window rather than per chunk, "
     "but each chunk is still a header to decode; no buffering brings millions of them down to the cost of "
     "one read. Recorders and editors do not write files of millions of chunks; the figure is there to show "
     "that such a file costs in proportion to what it holds, and no more."},
};

std::filesystem::path g_folder;

std::string FileFor(const BenchFile& file)
{
    return (g_folder / ("sound-" + std::to_string(file.bytes) + "-" + std::to_string(file.tinyChunks) + ".wav"))
        .string();
}

size_t DataBytes(const BenchFile& file)
{
    return file.bytes - kHeaderBytes - 8 * file.tinyChunks;
}

// A 16-bit stereo 44.1 kHz PCM file of exactly `bytes` bytes, with bytes
// that vary in it so that no page of it is special.
std::string WriteWave(const std::string& path, const BenchFile& wave)
{
    wav::Bytes tinyChunks;
    for (size_t i = 0; i < wave.tinyChunks; ++i) {
        const wav::Bytes chunk = wav::Chunk("junk", {});
        tinyChunks.insert(tinyChunks.end(), chunk.begin(), chunk.end());
    }
    wav::Bytes data(DataBytes(wave));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37);
    return wav::Save(path, wav::Riff("WAVE", {tinyChunks, wav::FmtChunk({1, 2, 44100, 16}), wav::Chunk("data", data)}));
}

void BM_LoadWave(benchmark::State& state)
{
    const BenchFile& file = kFiles[state.range(0)];
    const std::string path = FileFor(file);
    for (auto _ : state) {
        GlobalModule::LoadWave(path);
        benchmark::DoNotOptimize(GlobalModule::SampleData);
    }
    if (GlobalModule::SoundLoaded != GlobalModule::kTrue || GlobalSize(GlobalModule::SampleMemory) != DataBytes(file))
        state.SkipWithError("the file did not load");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.bytes));
}

// The peer: the file's size, one block, one read.
void BM_ReadWhole(benchmark::State& state)
{
    const BenchFile& file = kFiles[state.range(0)];
    const std::string path = FileFor(file);
    void* block = nullptr;
    bool whole = true;
    for (auto _ : state) {
        std::free(block);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        fstat(fd, &info);
        const auto size = static_cast<size_t>(info.st_size);
        block = std::malloc(size);
        whole = read(fd, block, size) == static_cast<ssize_t>(size) && whole;
        close(fd);
        benchmark::DoNotOptimize(block);
    }
    std::free(block);
    if (!whole)
        state.SkipWithError("the file was not read whole");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.bytes));
}

std::string Micros(double ns)
{
    return bench::Fixed(ns / 1000, ns < 10'000 ? 2 : 1) + " us";
}

}  // namespace

int main(int argc, char** argv)
{
    g_folder = std::filesystem::temp_directory_path() / ("kormel-load-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(g_folder);
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        if (const std::string error = WriteWave(FileFor(kFiles[i]), kFiles[i]); !error.empty()) {
            std::fprintf(stderr, "load_wave_bench: %s\n", error.c_str());
            return 1;
        }
        benchmark::RegisterBenchmark("LoadWave", BM_LoadWave)->Arg(static_cast<int64_t>(i));
        benchmark::RegisterBenchmark("ReadWhole", BM_ReadWhole)->Arg(static_cast<int64_t>(i));
    }
    // Repetitions of both come in random order, so that a change of load
    // falls on both alike; the medians are compared.
    bench::MedianReporter reporter;
    const bool ran = reporter.RunAll(argc, argv, kRepetitions);
    std::filesystem::remove_all(g_folder);
    if (!ran)
        return 1;

    for (size_t i = 0; i < std::size(kFiles); ++i) {
        const BenchFile& file = kFiles[i];
        const std::string arg = "/" + std::to_string(i);
        const double ours = reporter.MedianNs("LoadWave" + arg);
        const double peer = reporter.MedianNs("ReadWhole" + arg);
        bench::PrintRow({"2", std::string("LoadWave of ") + file.what + ", warm cache (median)", Micros(ours),
                         "open, one read() into one block " + Micros(peer), bench::Ratio(ours, peer),
                         "<= " + bench::Fixed(file.target, 2) + "x", bench::Holds(peer > 0 && ours <= file.target * peer),
                         file.why});
    }
    return 0;
}
