#ifndef SUDOKU_HARNESS_SCRATCH_HPP
#define SUDOKU_HARNESS_SCRATCH_HPP

// Files and folders of a test's own, in $TMPDIR (CTest points it at the
// build tree, so that what a killed test leaves goes with the build), or
// in /tmp. $TMPDIR is made when it is missing, and may be relative: the
// paths given out are absolute.
#include <string>

#include "descriptors.hpp"

namespace sudoku_test {

// A fresh folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return dir; }
    void write(const std::string &name, const std::string &content) const;
    std::string read(const std::string &name) const;

private:
    std::string dir;
};

// An unnamed file, open for reading and writing and closed on exec. It
// takes one descriptor, and no other even for a moment.
Descriptor scratch_file();

// The whole of a file, from its start.
std::string read_all(const Descriptor &file);

// The whole of the file at path.
std::string read_file(const std::string &path);

} // namespace sudoku_test

#endif
