/*
 * Builds the input and output file names of a run from the command-line arguments, asking at the
 * terminal when they name none. make_file_names copies argv, and get_input_name then skips the
 * leading arguments that begin with "-", counting them in option_count; get_output_name uses that
 * count to find its argument, so it must run after get_input_name. Each name is split into
 * directory, name and extension, a missing extension taking the default. compose_input_name and
 * compose_output_name join the parts into cur_name, which the two abort functions print.
 */
#include "file_names.h"

#include "platform.h"
#include "program_stop.h"
#include "terminal.h"

namespace {

// Default extensions are cut to four characters, the dot included: ".chr" stays whole, ".abcde"
// becomes ".abc".
constexpr std::size_t max_ext_length = 4;

std::string argument(const file_names& names, std::size_t k)
{
    // An index past the end gives an empty string, which the callers treat as no argument.
    return k < names.args.size() ? names.args[k] : std::string();
}

// The number of arguments after the program's own name.
std::size_t argument_count(const file_names& names)
{
    // An empty args (argc 0) gives 0 instead of wrapping below zero.
    return names.args.empty() ? 0 : names.args.size() - 1;
}

} // namespace

file_names make_file_names(int argc, char** argv)
{
    file_names names;
    for (int k = 0; k < argc; ++k)
        names.args.emplace_back(argv[k]);
    return names;
}

bool get_input_name(file_names& names, std::string_view default_ext)
{
    default_ext = default_ext.substr(0, max_ext_length);
    names.option_count = 0;
    names.cur_name = argument(names, 1);
    // An empty argument also ends the skip, as if the command line ended there.
    while (!names.cur_name.empty() && names.cur_name[0] == '-') {
        ++names.option_count;
        names.cur_name = argument(names, names.option_count + 1);
    }
    if (names.cur_name.empty()) {
        term_write("Input file [");
        term_write(default_ext);
        term_write("]: ");
        names.cur_name = term_read_line();
        if (names.cur_name.empty())
            return false;
    }
    path_parts parts = split_path(names.cur_name);
    names.in_dir = parts.dir;
    names.in_name = parts.name;
    names.in_ext = parts.ext.empty() ? std::string(default_ext) : parts.ext;
    return true;
}

void get_output_name(file_names& names, unsigned offset, std::string_view default_ext)
{
    default_ext = default_ext.substr(0, max_ext_length);
    // With "prog -s in out", option_count is 1 and the count 3, so the output is argument 1 + 2,
    // "out"; with "prog in" it is argument 2, empty, giving the input's name. Only when no input
    // argument was given is the output asked for.
    if (names.option_count < argument_count(names)) {
        names.cur_name = argument(names, names.option_count + offset);
    } else {
        term_write("Output file [");
        term_write(names.in_name);
        term_write(default_ext);
        term_write("]: ");
        names.cur_name = term_read_line();
    }
    path_parts parts = split_path(names.cur_name);
    names.out_dir = parts.dir;
    // An output such as "dir/" or ".chr" keeps the input's name.
    names.out_name = parts.name.empty() ? names.in_name : parts.name;
    names.out_ext = parts.ext.empty() ? std::string(default_ext) : parts.ext;
}

void compose_input_name(file_names& names)
{
    names.cur_name = names.in_dir + names.in_name + names.in_ext;
}

void compose_output_name(file_names& names)
{
    names.cur_name = names.out_dir + names.out_name + names.out_ext;
}

void abort_not_found(const file_names& names)
{
    term_start_message();
    term_line("! File " + names.cur_name + " not found");
    stop_program(exit_fatal);
}

void abort_no_output(const file_names& names)
{
    term_start_message();
    term_line("! Unable to open output file " + names.cur_name);
    stop_program(exit_fatal);
}
