// Lists the descriptors it was started with, one number per line, so that
// the tests can see what the harness passes on to a program it starts.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>

int main()
{
    DIR *open_fds = opendir("/proc/self/fd");
    if (open_fds == nullptr)
        return EXIT_FAILURE;
    while (const dirent *entry = readdir(open_fds)) {
        if (entry->d_name[0] == '.')
            continue;
        const long fd = std::strtol(entry->d_name, nullptr, 10);
        if (fd != dirfd(open_fds))
            std::printf("%ld\n", fd);
    }
    closedir(open_fds);
    return EXIT_SUCCESS;
}
