// The property names of the CHR language and their codes, looked up by exact match
// regardless of letter case. The codes order the names by where they may stand:
// 1..7 the preamble, 10..12 the rest of the outer level, 20..46 a CHARACTER list
// (30..35 the raster lists, 36..46 the raster editing commands), 50 a RASTER list.
#pragma once

#include <cstdint>

#include "chr_reader.h"

enum property_code : std::uint8_t {
    prop_comment = 0,       // also every name not in the table
    prop_checksum = 1,
    prop_design_size = 2,
    prop_preamble = 3,
    prop_hppp = 4,
    prop_vppp = 5,
    prop_resolution = 6,
    prop_aspect_ratio = 7,
    prop_special = 10,
    prop_num_special = 11,
    prop_character = 12,
    prop_ext = 20,
    prop_charwd = 21,
    prop_pixwd = 22,
    prop_chardx = 23,
    prop_chardy = 24,
    prop_raster = 30,
    prop_xraster = 31,
    prop_rule = 32,
    prop_invert = 33,
    prop_copy = 34,
    prop_xcopy = 35,
    prop_shift = 36,
    prop_clip = 37,
    prop_xreflect = 38,
    prop_yreflect = 39,
    prop_xyexchange = 40,
    prop_enlarge = 41,
    prop_reduce = 42,
    prop_clean = 43,
    prop_save = 44,
    prop_swap = 45,
    prop_bigpixel = 46,
    prop_skip = 50,
};

inline constexpr int longest_name = 11;   // ASPECTRATIO, XYEXCHANGE
inline constexpr int name_slots = 41;     // the hash table of the names

struct property_names {
    // Open hashing: each slot holds an index into the list of names plus 1, or 0.
    std::uint8_t slot[name_slots] = {};
    std::uint8_t cur_property = prop_comment;  // the code of the name just read
};

// Enters the names into the table.
void init_property_names(property_names& names);

inline constexpr int unknown_property = -1;

// The code of a name of upper-case letters, or unknown_property.
int lookup_property(const property_names& names, const char* name, int length);

// Reads "(" and the name after it (blanks and line ends may stand between them) and
// sets cur_property; an unknown name is reported and gets the code of COMMENT, so the
// caller skips its list. paren_level is one higher afterwards.
void read_property_name(chr_reader& r, property_names& names);
