// Running the built programs in end-to-end tests: a fresh temporary directory, the
// exact terminal output and the exit code. Every child runs under limits, so that a
// program that runs away fails its test in seconds instead of holding up the suite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct run_result {
    int exit_code = -1;      // the exit status, or 128 + signal
    std::string output;      // everything written to standard output
    std::string errors;      // everything written to standard error
    bool timed_out = false;  // killed by the runner after limits.timeout_seconds
};

// The limits of one child. The slowest run of the suite takes about a second under
// the sanitizers; the largest file any test writes is about 52 MB.
struct run_limits {
    int cpu_seconds = 10;                          // then SIGXCPU, a second later SIGKILL
    std::int64_t file_size = std::int64_t{256} << 20;  // bytes; a longer write fails
                                                   // with EFBIG ("File too large")
    int timeout_seconds = 20;                      // wall clock; then the runner kills
                                                   // the child and all it started
};

// The path of a built program ("lumbrel", "tessaro", ...).
std::string program_binary(const std::string& program);

// Runs the program with the arguments in the directory cwd, feeding input on its
// standard input. env holds "NAME=value" entries set on top of the environment, or
// "NAME" alone to unset a variable.
run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input = "",
                       const std::vector<std::string>& env = {},
                       const run_limits& limits = {});

// The same for any executable given by its path (a TeX tool, say).
run_result run_executable(const std::string& path, const std::vector<std::string>& args,
                          const std::string& cwd, const std::string& input = "",
                          const std::vector<std::string>& env = {},
                          const run_limits& limits = {});

// A fresh directory, removed with everything in it when the object goes away.
struct temp_dir {
    std::string path;
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// Splits text into its lines (without the line ends).
std::vector<std::string> split_lines(const std::string& text);

// The directory of fonts made for the tests with mf and gftopk, or "" when the TeX
// tools are not installed (such tests are then skipped).
std::string test_fonts_dir();

// A font file's name as a test name: every character but a letter or digit becomes "_"
// ("cmr10.300pk" is "cmr10_300pk").
std::string test_name_of(const std::string& font_file);
