// Preloaded (LD_PRELOAD) into a program, makes malloc fail from its Nth
// call on, N counted from 1 and given by FAILING_MALLOC_FROM, so that a
// test can see what the program does where stdio cannot allocate. Every
// other call goes to glibc's allocator, which free and realloc share.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own malloc, under the name it exports beside malloc: a name
// reserved to the implementation, which is the point.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void *__libc_malloc(std::size_t size) noexcept;

namespace {

long calls = 0;
long first_failing = -1; // not read from the environment yet

} // namespace

extern "C" void *malloc(std::size_t size) noexcept
{
    if (first_failing == -1) {
        const char *from = std::getenv("FAILING_MALLOC_FROM");
        first_failing = from != nullptr ? std::strtol(from, nullptr, 10) : 0;
    }
    if (first_failing > 0 && ++calls >= first_failing) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
