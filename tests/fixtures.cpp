/*
 * Opens the standard streams a test gives the program, runs it under strace where asked, and
 * builds lines and byte counts for expected output. Stream openers hand out plain descriptor
 * numbers, while the owning objects stay in the fixture. So the numbers hold only as long as the
 * fixture keeps those owners. Output is read back after the run, from the scratch folder or from
 * the pipe made earlier.
 */
#include "fixtures.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace sudoku_test {

// Callers pass the result of open() unchecked, since a failed one is refused here. The number is
// read from the stored owner because fd has been moved from by then.
int OpenStreams::keep(Descriptor fd)
{
    if (!fd.is_open())
        throw std::runtime_error("cannot open a stream for the run");
    held.push_back(std::move(fd));
    return held.back().get();
}

int OpenStreams::open_in_dir(const std::string &name, int flags)
{
    return keep(Descriptor(open((dir.path() + "/" + name).c_str(), flags, 0600)));
}

int OpenStreams::input_file(const std::string &input)
{
    dir.write("input", input);
    return open_in_dir("input", O_RDONLY | O_CLOEXEC);
}

int OpenStreams::output_file()
{
    return open_in_dir("output", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
}

OpenStreams::HeldTerminal OpenStreams::terminal()
{
    Terminal made = make_terminal();
    return {keep(std::move(made.user)), keep(std::move(made.device)), made.path};
}

// Nothing reads while the input is written, so the pipe is first grown to hold all of it;
// otherwise a long input would block the test here. The flags go on the read end alone.
int OpenStreams::pipe_holding(const std::string &input, int flags, Writer writer)
{
    Pipe pipe = make_pipe();
    const bool ready = fcntl(pipe.read_end.get(), F_SETFL, flags) == 0 &&
        hold_at_least(pipe, input.size()) &&
        write(pipe.write_end.get(), input.data(), input.size()) ==
            static_cast<ssize_t>(input.size());
    if (!ready)
        throw std::runtime_error("cannot fill the pipe");
    // With the write end closed, the reader meets end of file after the input; held open, it finds
    // the pipe merely empty.
    if (writer == Writer::open)
        keep(std::move(pipe.write_end));
    return keep(std::move(pipe.read_end));
}

int OpenStreams::open_input(Input in, const std::string &input)
{
    switch (in) {
    case Input::file:
        return input_file(input);
    case Input::pipe:
        return pipe_holding(input, 0, Writer::closed);
    case Input::closed:
        return -1;
    case Input::directory:
        return open_in_dir(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    case Input::drained_nonblocking_pipe:
        // Once input is read the next read would wait; in non-blocking
        // mode it fails with EAGAIN instead.
        return pipe_holding(input, O_NONBLOCK, Writer::open);
    case Input::null_device:
        return keep(Descriptor(open("/dev/null", O_RDONLY | O_CLOEXEC)));
    case Input::zero_device:
        return keep(Descriptor(open("/dev/zero", O_RDONLY | O_CLOEXEC)));
    case Input::terminal:
    case Input::socket:
        break;
    }
    throw std::invalid_argument("no such kind of standard input to open for a run");
}

int OpenStreams::open_output(Output out)
{
    switch (out) {
    case Output::file:
        return output_file();
    case Output::closed:
        return -1;
    case Output::full_device:
        return keep(Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC)));
    // The read end goes with the temporary pipe when the statement ends, so a write raises SIGPIPE
    // or fails with EPIPE.
    case Output::pipe_without_reader:
        return keep(std::move(make_pipe().write_end));
    case Output::pipe: {
        Pipe pipe = make_pipe();
        if (!hold_at_least(pipe, std::size_t{1} << 20))
            throw std::runtime_error("cannot make a pipe that holds 1 MiB");
        output_pipe = keep(std::move(pipe.read_end));
        // Stored apart from the held descriptors so that written_to can close it by itself.
        output_pipe_writer = std::move(pipe.write_end);
        return output_pipe_writer.get();
    }
    case Output::null_device:
        return keep(Descriptor(open("/dev/null", O_WRONLY | O_CLOEXEC)));
    case Output::terminal:
        return terminal().device;
    case Output::full_nonblocking_pipe: {
        Pipe pipe = make_pipe();
        if (fcntl(pipe.write_end.get(), F_SETFL, O_NONBLOCK) == -1)
            throw std::runtime_error("cannot make a pipe non-blocking");
        // On Linux a pipe takes a write of 4096 bytes whole or not at all, so the loop leaves no
        // partial chunk: a pipe of 65536 bytes takes 16, and the next write fails with EAGAIN.
        const std::string chunk(4096, 'y');
        while (write(pipe.write_end.get(), chunk.data(), chunk.size()) > 0) {
        }
        if (errno != EAGAIN)
            throw std::runtime_error("cannot fill the pipe");
        // Without a held reader, writes would fail with EPIPE instead of EAGAIN.
        keep(std::move(pipe.read_end));
        return keep(std::move(pipe.write_end));
    }
    case Output::same_as_input:
        break;
    }
    throw std::invalid_argument("no such kind of standard output to open for a run");
}

std::string OpenStreams::written_to(Output out)
{
    if (out == Output::file)
        return dir.read("output");
    if (out != Output::pipe || output_pipe == -1)
        throw std::invalid_argument("only a file or a pipe is read back");
    // Once the run is over, the test's writer is the pipe's last.
    output_pipe_writer.reset();
    return read_to_end(output_pipe);
}

// Each fault is a complete -e expression. Calls "read,write" with the path /d/in and no fault give
// -o, the trace file, -e trace=read,write -P /d/in.
std::vector<std::string> Traced::tracing(const std::string &calls,
    const std::vector<std::string> &paths, const std::vector<std::string> &faults) const
{
    std::vector<std::string> options{"-o", dir.path() + "/trace", "-e", "trace=" + calls};
    for (const std::string &path : paths)
        options.insert(options.end(), {"-P", path});
    for (const std::string &fault : faults)
        options.insert(options.end(), {"-e", fault});
    return options;
}

std::string Traced::canonical(const std::string &name) const
{
    return std::filesystem::canonical(dir.path() + "/" + name).string();
}

Traced::TracedOutput Traced::traced_output(Output out)
{
    if (out == Output::terminal) {
        const HeldTerminal at = terminal();
        return {at.device, at.path};
    }
    if (out != Output::file)
        throw std::invalid_argument("a traced output is a file or a terminal");
    // Braces evaluate left to right, so the file exists before canonical, which throws on a
    // missing path, resolves it.
    return {output_file(), canonical("output")};
}

Outcome Traced::run_traced(
    const std::vector<std::string> &options, const Command &command, Streams streams) const
{
    return run_with(under_strace(options, command), streams, dir.path());
}

std::string repeated_lines(const std::string &line, std::size_t count)
{
    std::string text;
    for (std::size_t made = 0; made < count; ++made)
        text += line + "\n";
    return text;
}

// Counts the echoed line with its newline, the message and the next prompt, but not the prompt
// before the line.
std::size_t written_for(const std::string &line, Echo echo)
{
    return (echo == Echo::on ? line.size() + 1 : 0) + unknown(line).size() + prompt().size();
}

// Padding depends on position, so index 27 gets letters[27 % 26], a 'b', and a shifted byte shows.
// A length below that of unknown_command cuts it short, and 0 gives an empty line.
std::string unknown_line_of(std::size_t length)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::string line = unknown_command;
    while (line.size() < length)
        line += letters[line.size() % letters.size()];
    return line.substr(0, length);
}

} // namespace sudoku_test
