// Running the built programs in end-to-end tests: a fresh temporary directory, the
// exact terminal output and the exit code.
#pragma once

#include <string>
#include <vector>

struct run_result {
    int exit_code = -1;      // the exit status, or 128 + signal
    std::string output;      // everything written to standard output
    std::string errors;      // everything written to standard error
};

// The path of a built program ("lumbrel", "tessaro", ...).
std::string program_binary(const std::string& program);

// Runs the program with the arguments in the directory cwd, feeding input on its
// standard input. env holds "NAME=value" entries set on top of the environment, or
// "NAME" alone to unset a variable.
run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input = "",
                       const std::vector<std::string>& env = {});

// The same for any executable given by its path (a TeX tool, say).
run_result run_executable(const std::string& path, const std::vector<std::string>& args,
                          const std::string& cwd, const std::string& input = "",
                          const std::vector<std::string>& env = {});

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
