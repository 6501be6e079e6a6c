// The settings of the TFM search and the search path built from them. Three sources,
// weakest first: built-in defaults, the texmf.cnf file, the environment. The path
// itself has three levels (environment, texmf.cnf, built-in), and an empty element at
// one level stands for the whole of the level below it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search.h"

inline constexpr std::size_t max_setting_value = 255;  // also environment values and path levels
inline constexpr std::size_t max_key_letters = 12;
inline constexpr std::size_t max_qualifier = 8;
inline constexpr std::size_t max_prog_name = 8;

// The current directory, every directory exactly two levels below fonts/tfm under the
// root, and every directory exactly two levels below tfm under the temporary-font
// directory.
inline constexpr std::string_view builtin_tfm_path = ".;~fonts/tfm/*/*;%tfm/*/*";
inline constexpr std::string_view default_temp_fonts = "/tmpfonts";
inline constexpr std::string_view config_file_name = "texmf.cnf";

// Who set a value: the default, a general texmf.cnf line, or a line qualified with
// this program's name. A line only replaces a value set with a lower priority.
enum class setting_priority : int { by_default = 0, general_line = 1, program_line = 2 };

struct setting {
    std::string value;
    setting_priority priority = setting_priority::by_default;
};

struct search_settings {
    setting tfm_fonts;   // "TFMfonts": the TFM search path, level 2
    setting temp_fonts;  // "tempfonts": what a leading "%" stands for
    setting texmf;       // "TeXMF": the root of the font tree, what a leading "~" stands for
};

// prog_name (the program's file name without directory and extension, at most 8
// characters) and prog_parent (the directory above the program's own, ending in "/")
// from the path of the running program.
void set_program_names(search_state& search, std::string_view program_path);

// The defaults: no TFM path of its own, "/tmpfonts", and the directory two levels
// above the program's directory as the root.
search_settings default_settings(const search_state& search);

// Reads the texmf.cnf file at path line by line into the settings; false when it
// cannot be opened.
bool read_config_file(search_settings& settings, const std::string& path,
                      std::string_view prog_name);

// Looks for texmf.cnf in the directory named by TEXMFCNF (the current directory when
// that is empty), else in prog_parent, and reads the first one found.
void read_configuration(search_settings& settings, const search_state& search);

// The environment overrides "tempfonts" and "TeXMF": the name qualified with the
// program's name first (TEMPFONTS.LUMBREL), then the plain name.
void environment_over_configuration(search_settings& settings, std::string_view prog_name);

// root_dir and temp_dir from the settings, each ending in "/"; a temporary-font
// directory beginning with "~" lies under the root.
void settle_root_and_temp(search_state& search, const search_settings& settings);

// A leading "~" stands for root_dir, a leading "%" for temp_dir.
std::string expand_prefix(const search_state& search, std::string_view name);

// Makes a directory name end in the separator "/" (an empty name becomes "/").
void append_backslash(std::string& dir);

// Level 1 of the TFM path: TFMFONTS qualified with the program's name, else TFMFONTS.
std::string tfm_env_level(std::string_view prog_name);

// The path elements of the three levels (level 3 is the built-in path), separated by
// ";" or ":", each with its prefix expanded. An empty element inherits the next level
// in its place; at the last level it is dropped.
std::vector<std::string> tfm_path_elements(const search_state& search, std::string_view level1,
                                           std::string_view level2);
