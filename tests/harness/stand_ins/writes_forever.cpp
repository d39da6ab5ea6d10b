// Stands in for a program whose output never ends: it writes to standard
// output for ever, whatever becomes of the writes, and never reads.
#include <cstdio>
#include <cstring>

int main()
{
    static char block[65536];
    std::memset(block, 'y', sizeof block);
    for (;;)
        std::fwrite(block, 1, sizeof block, stdout);
}
