#include "scratch.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace sudoku_test {
namespace {

// The template that mkostemp and mkdtemp make a name from. It is absolute,
// so that a program started in another folder (strace, writing the trace
// a test names) finds the same file by it.
std::string scratch_template()
{
    const char *set = std::getenv("TMPDIR");
    const std::filesystem::path base =
        std::filesystem::absolute(set != nullptr && *set != '\0' ? set : "/tmp");
    std::filesystem::create_directories(base);
    return (base / "sudoku-test-XXXXXX").string();
}

} // namespace

ScratchDir::ScratchDir()
{
    std::string pattern = scratch_template();
    if (mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp");
    dir = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void ScratchDir::write(const std::string &name, const std::string &content) const
{
    std::ofstream file(dir + "/" + name, std::ios::binary);
    file << content;
    if (!file)
        throw std::runtime_error("cannot write " + name);
}

std::string ScratchDir::read(const std::string &name) const
{
    return read_file(dir + "/" + name);
}

Descriptor scratch_file()
{
    std::string path = scratch_template();
    Descriptor file(mkostemp(path.data(), O_CLOEXEC));
    if (!file.is_open())
        fail("mkostemp");
    unlink(path.c_str());
    return file;
}

std::string read_all(const Descriptor &file)
{
    if (lseek(file.get(), 0, SEEK_SET) == -1)
        fail("lseek");
    return read_to_end(file.get());
}

std::string read_file(const std::string &path)
{
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open())
        fail("open " + path);
    return read_to_end(file.get());
}

} // namespace sudoku_test
