#include "fuzz_session.h"

#include <stdlib.h>  // setenv
#include <sys/resource.h>
#include <unistd.h>  // getpid

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "program_stop.h"

namespace {

std::string session_dir;
std::FILE* sink = nullptr;
std::string reply_text;  // what the reply stream of the current run reads from
struct rlimit file_size_outside_runs;  // the limit libFuzzer's own files are written under

[[noreturn]] void harness_failed(const std::string& what)
{
    std::fprintf(stderr, "fuzz harness: %s: %s\n", what.c_str(), std::strerror(errno));
    std::abort();
}

void set_file_size_limit(rlim_t limit)
{
    struct rlimit l = file_size_outside_runs;
    l.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &l) != 0)
        harness_failed("cannot set the file size limit");
}

void remove_session_dir()
{
    std::error_code ignored;
    std::filesystem::remove_all(session_dir, ignored);
}

} // namespace

void start_fuzz_session(std::string_view target)
{
    const char* shm = "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::filesystem::is_directory(shm) ? shm : tmp != nullptr ? tmp : "/tmp";
    // Named after the process, so that the directory a crashed run leaves behind can
    // be found and removed (tests/fuzz/run.sh does).
    session_dir = base + "/halvern-fuzz-" + std::string(target) + "." + std::to_string(::getpid());
    std::error_code ignored;
    std::filesystem::remove_all(session_dir, ignored);  // a dead process's of the same number
    if (!std::filesystem::create_directory(session_dir, ignored))
        harness_failed("cannot make the directory " + session_dir);
    std::atexit(remove_session_dir);

    // The TFM file is looked for here only (after the current directory, which every
    // search tries first), and no texmf.cnf of the machine is read.
    ::setenv("TFMFONTS", session_dir.c_str(), 1);
    ::setenv("TEXMFCNF", session_dir.c_str(), 1);

    if (::getrlimit(RLIMIT_FSIZE, &file_size_outside_runs) != 0)
        harness_failed("cannot read the file size limit");

    sink = std::fopen("/dev/null", "w");
    if (sink == nullptr)
        harness_failed("cannot open /dev/null");
}

std::string session_file(std::string_view name)
{
    return session_dir + "/" + std::string(name);
}

void put_file(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        harness_failed("cannot write " + path);
}

void put_file(const std::string& path, std::string_view bytes)
{
    put_file(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string get_file(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        harness_failed("cannot read " + path);
    std::string bytes;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
        bytes.append(block, n);
    std::fclose(f);
    return bytes;
}

fuzz_run_scope::fuzz_run_scope(std::string_view text)
{
    // A write past the limit fails with "File too large" instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    set_file_size_limit(std::min<rlim_t>(fuzz_output_limit, file_size_outside_runs.rlim_max));
    reply_text = text;
    reply = ::fmemopen(reply_text.data(), reply_text.size(), "r");
    if (reply == nullptr)
        harness_failed("cannot make the reply stream");
    console = terminal{};
    console.out = sink;
    console.in = reply;
}

fuzz_run_scope::~fuzz_run_scope()
{
    set_file_size_limit(file_size_outside_runs.rlim_cur);
    std::fflush(sink);
    std::fclose(reply);
    console.in = nullptr;
}

void check_exit_code(int exit_code, std::string_view program)
{
    switch (exit_code) {
    case exit_normal:
    case exit_bad_font:
    case exit_fatal:
    case exit_bad_number:
    case EFBIG:  // an output file reached fuzz_output_limit
        return;
    default:
        std::fprintf(stderr, "fuzz harness: %.*s ended with exit code %d (%s): the session's files failed\n",
                     static_cast<int>(program.size()), program.data(), exit_code, std::strerror(exit_code));
        std::abort();
    }
}
