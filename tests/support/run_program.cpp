/*
 * Starts a program with fork and execv, with its standard input, output and error on three pipes.
 * One poll loop gathers both outputs while it feeds the input, so neither side can stall on a full
 * pipe. The child puts itself in a new process group and takes CPU and file-size limits before
 * exec. The parent holds a wall-clock deadline, after which it kills the whole group and waits at
 * most five more seconds for the pipes to close. The remaining helpers are small file and
 * directory utilities, among them temp_dir, which owns a fresh directory for the life of the
 * object.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string program_binary(const std::string& program)
{
    return std::string(FONT_TOOLS_BIN_DIR) + "/" + program;
}

run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input,
                       const std::vector<std::string>& env, const run_limits& limits)
{
    return run_executable(program_binary(program), args, cwd, input, env, limits);
}

namespace {

// In the child, before exec: its own process group (so that the runner can stop it
// with all it starts), and the limits on CPU time and on the size of a file written.
// A write past the size limit fails with EFBIG instead of ending the process, so a
// program reports it as it reports any failed write.
void limit_child(const run_limits& limits)
{
    ::setpgid(0, 0);
    rlimit cpu{static_cast<rlim_t>(limits.cpu_seconds), static_cast<rlim_t>(limits.cpu_seconds + 1)};
    ::setrlimit(RLIMIT_CPU, &cpu);
    rlimit size{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
    ::setrlimit(RLIMIT_FSIZE, &size);
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

run_result run_executable(const std::string& binary, const std::vector<std::string>& args,
                          const std::string& cwd, const std::string& input,
                          const std::vector<std::string>& env, const run_limits& limits)
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        // Once duplicated, the pipe ends are closed in the child; a copy of in_pipe[1] left open
        // would keep the child's standard input from ever reaching end of file.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            ::close(fd);
        limit_child(limits);
        // Exit codes 126 and 127 reach the parent as exit_code and mark a failed chdir or execv,
        // the child having no other way to report them.
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        // The changes apply to the inherited environment, which execv passes on; an entry without
        // '=' names a variable to remove.
        for (const std::string& e : env) {
            std::size_t eq = e.find('=');
            if (eq == std::string::npos)
                ::unsetenv(e.c_str());
            else
                ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ::signal(SIGPIPE, SIG_IGN);

    ::setpgid(pid, pid);  // also here, so that a kill finds the group however the race goes
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::seconds(limits.timeout_seconds);
    // After the kill, the pipes close as the group dies; a process that left the group
    // and keeps them open is not waited for beyond this.
    const clock::time_point give_up = deadline + std::chrono::seconds(5);

    run_result result;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    // With no input the write end is closed at once, so a program reading its standard input sees
    // end of file instead of waiting.
    if (input.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    char buf[65536];
    // The loop ends when each output pipe has given end of file or a read error, or when give_up
    // passes after a kill.
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        int out_i = -1, err_i = -1, in_i = -1;
        // The poll set is rebuilt on each pass from the streams still open, and out_i, err_i and
        // in_i record where each one landed, -1 for one left out.
        if (out_open) { fds[n] = {out_pipe[0], POLLIN, 0}; out_i = n++; }
        if (err_open) { fds[n] = {err_pipe[0], POLLIN, 0}; err_i = n++; }
        if (in_fd >= 0) { fds[n] = {in_fd, POLLOUT, 0}; in_i = n++; }
        const clock::time_point now = clock::now();
        // Both kills are sent, -pid for the group and pid for the child itself; timed_out makes
        // sure this happens once.
        if (!result.timed_out && now >= deadline) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            result.timed_out = true;
        }
        if (result.timed_out && now >= give_up)
            break;
        const clock::time_point wake = result.timed_out ? give_up : deadline;
        const auto wait_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
        int ready = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(wait_ms));
        // A signal interrupting poll only repeats the pass; any other error leaves the loop with
        // the output gathered so far.
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0)
            continue;
        // Writes as much of the rest as the pipe takes and advances written. POLLERR or POLLHUP
        // mean the child closed its end; the write then fails with EPIPE, SIGPIPE being ignored,
        // and the end is closed.
        if (in_i >= 0 && (fds[in_i].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t k = ::write(in_fd, input.data() + written, input.size() - written);
            if (k > 0)
                written += static_cast<std::size_t>(k);
            if (k <= 0 || written == input.size()) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
        // A hangup is still read, so data left in the pipe is drained; a read of 0 or an error
        // ends that stream.
        if (out_i >= 0 && (fds[out_i].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t k = ::read(out_pipe[0], buf, sizeof buf);
            if (k > 0) result.output.append(buf, static_cast<std::size_t>(k));
            else out_open = false;
        }
        if (err_i >= 0 && (fds[err_i].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t k = ::read(err_pipe[0], buf, sizeof buf);
            if (k > 0) result.errors.append(buf, static_cast<std::size_t>(k));
            else err_open = false;
        }
    }
    if (in_fd >= 0)
        ::close(in_fd);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal shows as 128 plus its number, as shells report it: SIGKILL (9) gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (result.timed_out)
        result.errors += "\n(the test runner killed the program after " +
                         std::to_string(limits.timeout_seconds) + " s)\n";
    return result;
}

temp_dir::temp_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fonttools-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string in place, so pattern ends up as the created
    // directory's path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    // Owner permissions are added back to the directory itself first, so remove_all can enter it
    // if a test took them away; errors go into ec so the destructor never throws.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        // A final line without a line end is kept, but a trailing line end adds no empty line:
        // "a\n\nb" gives a, "" and b, and "a\n" gives only a.
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string test_fonts_dir()
{
    std::string dir = FONT_TOOLS_TEST_FONTS;
    // The fonts count as present only once the ready file exists in the directory.
    return std::filesystem::exists(dir + "/ready") ? dir : std::string();
}

std::string test_name_of(const std::string& font_file)
{
    std::string name = font_file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}
