// writes_forever [MOST]
//
// A program whose output never ends: it writes to standard
// output for ever, whatever becomes of the writes, and never reads. Given
// MOST, a count of bytes far past the bound a test sets, it stops once it
// has written that many and exits 0, so that a harness that fails to stop
// it fails its test at once, instead of filling the disk or the memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    const unsigned long long most = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0;
    static char chunk[65536];
    std::memset(chunk, 'y', sizeof chunk);
    for (unsigned long long written = 0; most == 0 || written < most; written += sizeof chunk)
        std::fwrite(chunk, 1, sizeof chunk, stdout);
    return 0;
}
