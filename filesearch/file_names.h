// Settling the input and output file names from the command line or, when it names
// no file, by asking the user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct file_names {
    std::vector<std::string> args;  // the command line; args[0] is the program
    std::string cur_name;           // the file being settled or opened
    std::string in_dir, in_name, in_ext;
    std::string out_dir, out_name, out_ext;
    unsigned option_count = 0;      // leading arguments that begin with "-"
};

file_names make_file_names(int argc, char** argv);

// Settles the input name. False when the user gave none (the caller then prints its
// usage line and stops with exit code 0).
bool get_input_name(file_names& names, std::string_view default_ext);

// Settles the output name; call only after get_input_name returned true.
void get_output_name(file_names& names, unsigned offset, std::string_view default_ext);

// cur_name := the full input (output) name, ready to be opened.
void compose_input_name(file_names& names);
void compose_output_name(file_names& names);

// "! File <cur_name> not found", exit code 4.
[[noreturn]] void abort_not_found(const file_names& names);
// "! Unable to open output file <cur_name>", exit code 4.
[[noreturn]] void abort_no_output(const file_names& names);
