#ifndef SUDOKU_HARNESS_SUBJECTS_PID_FILE_HPP
#define SUDOKU_HARNESS_SUBJECTS_PID_FILE_HPP

#include <cstdio>
#include <string>
#include <sys/types.h>

// Writes pid to the file at path, whole: written under another name first,
// so that a test that sees the file can read all of it.
inline bool write_pid(const char *path, pid_t pid)
{
    const std::string partial = std::string(path) + ".partial";
    std::FILE *file = std::fopen(partial.c_str(), "w");
    if (file == nullptr)
        return false;
    const bool written = std::fprintf(file, "%d\n", static_cast<int>(pid)) >= 0;
    return std::fclose(file) == 0 && written && std::rename(partial.c_str(), path) == 0;
}

#endif
