#pragma once

// The files of one test: a fresh temporary folder, and files written into it.

#include <string>

#include "wav_writer.h"

namespace soundtest {

// A fresh folder, removed by the caller.
std::string MakeTempDir();
void RemoveTree(const std::string& path);
// Writes `bytes` to `dir`/`name` and returns the path; throws when it cannot.
std::string WriteFile(const std::string& dir, const std::string& name, const wav::Bytes& bytes);
// The bytes of the file at `path`; empty when it cannot be read.
wav::Bytes ReadWholeFile(const std::string& path);

// One file in a temporary folder of its own, both removed with the object.
class TempFile {
public:
    explicit TempFile(const wav::Bytes& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

}  // namespace soundtest
