/*
 * Puts a test's bytes on disk in a folder that belongs to one TempFile: the constructor makes the
 * folder and writes file.wav into it, and the destructor deletes the folder with whatever it then
 * holds.
 */
#include "temp_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace soundtest {

std::string MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kormel-test.XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

void RemoveTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string WriteFile(const std::string& dir, const std::string& name, const wav::Bytes& bytes)
{
    const std::string path = dir + "/" + name;
    if (const std::string error = wav::Save(path, bytes); !error.empty())
        throw std::runtime_error(error);
    return path;
}

wav::Bytes ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The folder has to exist before the file is written; dir_ is declared before path_, so it is
// initialised first.
TempFile::TempFile(const wav::Bytes& bytes) : dir_(MakeTempDir()), path_(WriteFile(dir_, "file.wav", bytes)) {}

TempFile::~TempFile()
{
    RemoveTree(dir_);
}

}  // namespace soundtest
