// The TFM search: set up once at program start (before the banner) from the
// environment, the texmf.cnf file and the built-in defaults; then find_tfm looks a
// TFM file up by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_names.h"
#include "record_file.h"

// What the search keeps for the whole run.
struct search_state {
    std::string prog_name;    // the program's file name, at most 8 characters
    std::string prog_parent;  // the directory above the program's own, ending in "/"
    std::string root_dir;     // what a leading "~" stands for, ending in "/"
    std::string temp_dir;     // what a leading "%" stands for, ending in "/"
    std::vector<std::uint8_t> dir_cache;
    std::uint16_t cache_index[2] = {0, 0};  // the TFM entries: dir_cache[index[0] .. index[1])
};

// find_tfm's answer when no directory holds the file: an empty path, which no open
// succeeds on ("?" would be an ordinary file name here).
inline constexpr std::string_view no_tfm_path = "";

// Runs the whole set-up for the program whose argument 0 is given. May stop the
// program with "Directory cache size too small" (exit code 4).
void search_setup(search_state& search, std::string_view argv0);

// The path to open for the TFM name (cur_name, such as "cmr10.tfm"), or no_tfm_path
// when no directory holds it. A name with a directory is looked for there only;
// otherwise the current directory is tried first, then every cached directory in order.
std::string find_tfm(const search_state& search, const std::string& tfm_name);

// cur_name := in_name + ".tfm" (the input's name, whatever its directory); opens the
// file that find_tfm finds for it, or stops with "! File <cur_name> not found".
void open_tfm_file(file_names& names, const search_state& search, word_file& tfm);
