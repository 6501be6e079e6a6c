// What the end-to-end tests of every program share: the font values their small test
// fonts are built with, and running a program on such files in a fresh directory.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"

namespace font_test {

inline constexpr std::int32_t design_size_10pt = 10 << 20;  // fix_word
inline constexpr std::int32_t checksum = 342391;            // octal 1234567
inline constexpr std::int32_t hppp_300 = 272046;            // 300 pixels per inch
inline constexpr std::int32_t mag_300 = 1500;               // the same as a PXL magnification
inline constexpr std::int32_t pixel = 65536;                // one pixel, scaled
inline constexpr std::int32_t width_075 = 786432;           // 0.75 of the design size

// The progress lines a program writes for these codes, eight to a line, closed by " ".
std::vector<std::string> progress_lines(const std::vector<int>& codes);

} // namespace font_test

// A program's run on files in a fresh directory, and the output file it left there.
struct run_outcome {
    run_result run;
    std::vector<std::string> lines;  // run.output, line by line
    bool out_exists = false;         // the output file the test asked for
    std::string out_file;            // its bytes
};

// Writes the files (name, bytes) into a fresh directory, runs the program there with
// the arguments, the input on its standard input and the environment changes of
// run_program, and reads back the file out_name.
run_outcome run_on_files(const std::string& program, const std::map<std::string, std::string>& files,
                         const std::vector<std::string>& args, const std::string& out_name,
                         const std::string& input = "", const std::vector<std::string>& env = {},
                         const run_limits& limits = {});

// Writes the files (name, bytes) into the directory.
void write_files(const std::string& dir, const std::map<std::string, std::string>& files);

// What is no longer as write_files left it: each file whose bytes changed or that is
// gone, and each entry of the directory that is neither one of the files nor one of
// the others. Empty when everything is as it was.
std::string changes_in(const std::string& dir, const std::map<std::string, std::string>& files,
                       const std::set<std::string>& others = {});
