// Reading the beginning of a TFM metric file: the sizes, the header, the character
// table and the width table. A bitmap font must agree with its TFM file in design
// size, checksum and character widths.
#pragma once

#include <cstdint>

#include "record_file.h"

inline constexpr int max_width_slots = 256;

struct tfm_values {
    std::int32_t tfm_checksum = 0;
    std::int32_t tfm_design_size = 0;        // fix_word, points
    std::uint8_t width_index[256] = {};      // 0 = no such character
    std::int32_t tfm_width[max_width_slots] = {};  // fix_word, design units
    int last_width = 0;                      // the last width slot in use
};

// Reads the TFM values from the open file; false when the file is bad (the caller
// then reports it and stops). width_index must have been cleared by the caller.
bool read_tfm_words(word_file& tfm, tfm_values& values);
