// The TFM search: set up once at program start (before the banner) from the
// environment, the texmf.cnf file and the built-in defaults; then find_tfm looks a
// TFM file up by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct search_state {
    std::string prog_name;
    std::string prog_parent;
    std::string root_dir;
    std::string temp_dir;
    std::vector<std::uint8_t> dir_cache;
    std::uint16_t cache_index[2] = {0, 0};
};

// Runs the whole set-up for the program whose argument 0 is given. May stop the
// program with "Directory cache size too small" (exit code 4).
void search_setup(search_state& search, std::string_view argv0);

// The path to open for the TFM name (cur_name, such as "cmr10.tfm"), or "?" when no
// directory holds it.
std::string find_tfm(const search_state& search, const std::string& tfm_name);
