// with_signals IGNORED BLOCKED BINARY ARGV0 [ARG...]
//
// Runs BINARY with the argument vector that follows, with the signals of
// IGNORED ignored and those of BLOCKED blocked: each a list of signal
// numbers joined by commas, or - for none. The harness starts a program
// with every signal at its default; this gives it what a careless parent,
// or a shell's background job, hands on instead. It allocates nothing.
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

// Calls apply on each number of the list, false at the first it refuses.
template <class Apply> bool for_each_signal(const char *list, Apply apply)
{
    if (list[0] == '-' && list[1] == '\0')
        return true;
    const char *at = list;
    while (*at != '\0') {
        char *end = nullptr;
        const long number = std::strtol(at, &end, 10);
        if (end == at || (*end != ',' && *end != '\0') || !apply(static_cast<int>(number)))
            return false;
        at = *end == ',' ? end + 1 : end;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5)
        return 127;
    sigset_t blocked;
    sigemptyset(&blocked);
    const bool set = for_each_signal(argv[1],
                         [](int number) { return std::signal(number, SIG_IGN) != SIG_ERR; }) &&
        for_each_signal(argv[2], [&](int number) { return sigaddset(&blocked, number) == 0; }) &&
        sigprocmask(SIG_BLOCK, &blocked, nullptr) == 0;
    if (!set)
        return 126;
    execv(argv[3], argv + 4);
    return 127;
}
