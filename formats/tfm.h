// Reading the beginning of a TFM metric file: the sizes, the header, the character
// table and the width table. A bitmap font must agree with its TFM file in design
// size, checksum and character widths.
#pragma once

#include <cstdint>

#include "record_file.h"

inline constexpr int max_width_slots = 256;
inline constexpr int tfm_header_byte_count = 64;  // header words 2 to 17

struct tfm_values {
    std::int32_t tfm_checksum = 0;
    std::int32_t tfm_design_size = 0;        // fix_word, points
    std::uint8_t width_index[256] = {};      // 0 = no such character
    std::int32_t tfm_width[max_width_slots] = {};  // fix_word, design units
    int last_width = 0;                      // the last width slot in use

    // The sizes as read: lh, bc and ec (an empty font as 1 and 0), nw.
    std::int32_t header_length = 0;
    std::int32_t first_code = 1;
    std::int32_t last_code = 0;
    std::int32_t width_count = 0;
    // Header words 2 to 17 (coding scheme, family, face byte), each word's bytes in
    // file order; bytes of words the header does not have stay 0.
    std::uint8_t header_bytes[tfm_header_byte_count] = {};
};

// Every width slot in use (0 to last_width) in scaled pixels: pix_width_of each TFM
// width with the font's width_to_pixels factor.
void pix_widths_of(const tfm_values& tfm, double width_to_pixels, std::int64_t* pix_width);

// Kestrine and Lumbrel want a complete, well-formed file. Morvane reads on where the
// file ends (the missing words read as 0), accepts a header of fewer than two words,
// clears width_index itself just before the character table, and wants width[0] to
// be 0.
enum class tfm_mode : std::uint8_t { checked, morvane };

// How far a reading got. Morvane compares the checksum and the design size with its
// PXL file as soon as the header has been read, before a later table turns out bad.
enum class tfm_status : std::uint8_t {
    good,
    bad_sizes,        // words 0 to 2
    bad_header,       // the words before the header were good; the header is not
    bad_tables,       // the header was good; the character or width table is not
};

// Reads the TFM values from the open file. In the checked mode width_index must have
// been cleared by the caller.
tfm_status read_tfm_metrics(word_file& tfm, tfm_values& values, tfm_mode mode);

// The checked reading; false when the file is bad (the caller then reports it and
// stops).
inline bool read_tfm_words(word_file& tfm, tfm_values& values)
{
    return read_tfm_metrics(tfm, values, tfm_mode::checked) == tfm_status::good;
}
