// Writes the WAV files of the loader's tests into a folder, one file per row
// that has one, named after the row: the fuzzer of the loader starts from them.
//
//   write_load_cases FOLDER
#include "load_cases.h"
#include "temp_files.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_load_cases FOLDER\n");
        return 2;
    }
    try {
        for (const soundtest::LoadCase& row : soundtest::kLoadCases) {
            if (row.file)
                soundtest::WriteFile(argv[1], std::string("case-") + row.name + ".wav", row.file());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_load_cases: %s\n", error.what());
        return 1;
    }
    return 0;
}
