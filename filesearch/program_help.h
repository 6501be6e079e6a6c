// --help and --version, the two words a program understands as its first argument
// only. They are answered before anything else happens: no search set-up, no prompt,
// no file. --version writes the banner; --help the usage line and a few lines on the
// arguments. Anywhere else these words are arguments like any other (one that begins
// with "-" is an option that the file naming passes over), and so is any other first
// argument.
#pragma once

#include <string_view>

// What a program's --help and --version say. The placeholders of the file arguments
// come from the extensions: ".pk" is "<pk>", as in the usage line.
struct program_help {
    std::string_view banner;      // "This is Lumbrel, Version 1.1/Halvern 2.2"
    std::string_view usage;       // "Usage:  Lumbrel [<pk> [<chr>]]"
    std::string_view name;        // "lumbrel": the manual page
    std::string_view purpose;     // one line: what the program turns into what
    std::string_view input_ext;   // ".pk"
    std::string_view output_ext;  // ".chr"
    std::string_view option = {};       // the one option ("-s"), or none
    std::string_view option_text = {};  // what it does
    bool reads_tfm = true;        // the TFM file is looked for along the search path
};

// True when argument 1 is exactly "--help" or "--version": the answer has been written
// and the run is over, with exit code 0.
bool answer_help_or_version(int argc, char** argv, const program_help& help);
