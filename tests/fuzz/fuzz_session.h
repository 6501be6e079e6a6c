// Running the programs inside a fuzzer process, millions of times, each run as fresh
// as a run from the command line.
//
// The files of a run live in a directory of their own in memory (tmpfs, /dev/shm),
// named by their full paths, and the TFM search is limited to that directory. The
// current directory is left alone, so that the fuzzer's own paths keep their sense;
// the names of the session's files are unusual enough that no TFM file of the
// current directory, which is searched first, can stand in for them. A run goes
// through the program's real main: program_main with a fresh run state, the terminal
// started, the stops that end a run caught and turned into the exit code. The
// terminal writes to a discarding sink and reads a fixed reply; an output file may
// grow to fuzz_output_limit bytes (more than twice the CHR text of the largest real
// test font, cmex10 at 300 dpi), after which the program meets a "File too large"
// error and stops as on any failed write: a few hundred bytes of PK file can ask for
// gigabytes of CHR text (a character of 2^31 rows), and each input must cost
// milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "program_main.h"
#include "terminal.h"

inline constexpr std::uint64_t fuzz_output_limit = std::uint64_t{512} << 10;

// Makes the directory (named after the target and the process) and sets the TFM
// search to it alone. Called once, from LLVMFuzzerInitialize; the directory is removed
// when the process exits normally.
void start_fuzz_session(std::string_view target);

// The full path of a file of the session's directory.
std::string session_file(std::string_view name);

// Writes a file (a full path), replacing what it held; reads one.
void put_file(const std::string& path, const std::uint8_t* data, std::size_t size);
void put_file(const std::string& path, std::string_view bytes);
std::string get_file(const std::string& path);

// What one run finds around it: a fresh terminal (a discarding sink for its output,
// the reply as its input; everything the terminal remembers from an earlier run is
// gone), and the limit on the size of the files written, a write past it failing
// instead of ending the process (libFuzzer sets its own handler for that signal after
// the session has started). The limit holds for every file the process writes while
// the run is under way, so a report that a sanitizer writes then cannot go to a
// regular file already longer than the limit: run a fuzzer with its output to a pipe
// or a terminal, as tests/fuzz/run.sh does. Between runs libFuzzer writes its logs,
// corpus and findings under the limit it was started with.
struct fuzz_run_scope {
    std::FILE* reply = nullptr;
    explicit fuzz_run_scope(std::string_view reply_text);
    ~fuzz_run_scope();
    fuzz_run_scope(const fuzz_run_scope&) = delete;
    fuzz_run_scope& operator=(const fuzz_run_scope&) = delete;
};

// The exit codes a run may end with; any other means the harness itself failed (a
// file of the session could not be read or written), and the process aborts with a
// message instead of taking the input as a finding about the font.
void check_exit_code(int exit_code, std::string_view program);

// One run of the program with these arguments (argument 0 is the program's name) and
// the reply on its standard input; gives its exit code.
template <class Run, void (*run_driver)(Run&, int, char**)>
int run_in_process(std::initializer_list<std::string_view> args, std::string_view reply = "")
{
    std::vector<std::string> words(args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    fuzz_run_scope scope(reply);
    const int exit_code = program_main<Run, run_driver>(static_cast<int>(words.size()), argv.data());
    check_exit_code(exit_code, args.size() > 0 ? *args.begin() : "");
    return exit_code;
}
