// Stands in for a program that hangs: it never reads its input and never
// ends. Given a file name, it first writes its process id there, whole, so
// that a test can look for it.
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc > 1) {
        const std::string partial = std::string(argv[1]) + ".partial";
        std::FILE *file = std::fopen(partial.c_str(), "w");
        if (file == nullptr || std::fprintf(file, "%d\n", static_cast<int>(getpid())) < 0 ||
            std::fclose(file) != 0 || std::rename(partial.c_str(), argv[1]) != 0)
            return 1;
    }
    for (;;)
        pause();
}
